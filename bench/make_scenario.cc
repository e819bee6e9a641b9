// Writes a deterministic, realistic scenario of about the requested size:
//
//   make_scenario SIZE FILE      SIZE in bytes, or with a K, M or G suffix (binary units)
//
// The mix scales with the size. At 100 MB it holds about 2,000,000 lines, 200,000 structures on a
// 64 x 64 map (cells 0-4095) of which nine in ten belong to other sides than the player's, and
// 50,000 [Base] entries, so that the base pass marks a couple of million entries. Every line ends
// in CR LF; the [Overlay] section, the last one, is filled up to the requested size.
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "random.h"

namespace {

// Kept as a double so that the division in Scaled keeps its fraction until it is rounded.
constexpr double ReferenceSize = 100.0 * 1024 * 1024;

// Lines per section at the reference size.
constexpr double TriggerLines = 310'000;
constexpr double WaypointLines = 25'000;
constexpr double UnitLines = 350'000;
constexpr double InfantryLines = 450'000;
constexpr double StructureLines = 200'000;
constexpr double BaseLines = 50'000;
constexpr double TerrainLines = 250'000;

// Cells are drawn with Below(MapCells), which gives 0 to 4095. The 64 of a row appears again in
// CellToCoordinate and in the [Map] section, so the three must agree.
constexpr int MapCells = 64 * 64;


constexpr const char* StructureCodes[] = {
    "TMPL", "EYE",  "WEAP", "GTWR", "ATWR", "OBLI", "GUN",  "FACT", "PROC", "SILO", "HPAD", "HQ",
    "SAM",  "AFLD", "NUKE", "NUK2", "HOSP", "BIO",  "PYLE", "HAND", "ARCO", "FIX",  "MISS", "V01",
    "V12",  "BARB", "SBAG", "CYCL"};
constexpr const char* UnitCodes[] = {"MTNK", "HTNK", "LTNK", "BGGY", "JEEP", "APC",  "ARTY",
                                     "MSAM", "MLRS", "FTNK", "STNK", "HARV", "MCV",  "BIKE"};
constexpr const char* InfantryCodes[] = {"E1", "E2", "E3", "E4", "E5", "E6", "RMBO", "C1", "C7"};
constexpr const char* Missions[] = {"Guard", "Area Guard", "Hunt", "Sleep", "Sticky", "Ambush"};
constexpr const char* Events[] = {"Time", "Destroyed", "Attacked", "Discovered", "Built It",
                                  "No Factories", "Player Enters", "Credits"};
constexpr const char* Actions[] = {"Reinforce.", "Create Team", "Airstrike", "Win", "Lose",
                                   "All to Hunt", "DZ at 'Z'", "Nuclear Missile"};
// These go in as the last field of a trigger line, through %s. The longest must leave the whole
// line within the 509 characters that Line can hold.
constexpr const char* Notes[] = {
    "Destroy every enemy building near the northern pass before the convoy arrives",
    "Reinforcements land at the eastern beach once the radar dome is captured",
    "Hold the bridge until the engineers have repaired the civilian hospital",
    "Airstrike on the refinery cluster when the player builds a communications centre",
    "The village must survive; lose the mission when the church is destroyed"};
// Each entry already holds its second field, so the plain "%u=%s" format yields a line such as
// "12=T01,None".
constexpr const char* TerrainCodes[] = {"T01,None", "T02,None", "T05,None", "T07,None",
                                        "TC01,None", "TC03,None", "ROCK2,None", "SPLIT2,None"};
constexpr const char* OverlayCodes[] = {"TI1", "TI5", "TI9", "TI12", "SBAG", "CYCL", "BRIK",
                                        "WOOD", "CONC", "FPLS"};

// Enemy sides own nine structures in ten; the player is GoodGuy.
const char* StructureOwner(Random& random) {
  // One draw is split by rising bounds: 0-4 GoodGuy, 5-9 goodguy, 10-64 BadGuy (55 in a hundred),
  // 65-84 Neutral (20), 85-94 Special (10), 95-99 Multi4 (5). The tests must stay in rising order.
  // Units and infantry take their owners from here too.
  unsigned r = random.Below(100);
  if (r < 10) return r < 5 ? "GoodGuy" : "goodguy";  // the player's, in either case
  if (r < 65) return "BadGuy";
  if (r < 85) return "Neutral";
  if (r < 95) return "Special";
  return "Multi4";
}

// Puts the row in bits 24 and up and the column in bits 8 and up, leaving the low byte zero. Cell
// 130 is row 2, column 2: 33554432 + 512 = 33554944. The highest row, 63, still leaves the sign
// bit clear.
std::int32_t CellToCoordinate(int cell) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(cell / 64) << 24) |
                                   (static_cast<std::uint32_t>(cell % 64) << 8));
}

// Formats lines and counts the bytes and lines handed to the stream. The byte count is what ends
// the [Overlay] section. The stream is borrowed: main opens and closes it.
class Writer {
 public:
  explicit Writer(std::FILE* out) : out_(out) {}

  template <typename... Args>
  void Line(const char* format, Args... args) {
    char line[512];
    int n = std::snprintf(line, sizeof line - 2, format, args...);
    // Text that fails to format or is longer than 509 characters becomes an empty line. At 509 the
    // CR replaces the terminating zero and the LF still fits in the buffer.
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof line - 2) n = 0;
    line[n] = '\r';
    line[n + 1] = '\n';
    if (std::fwrite(line, 1, static_cast<std::size_t>(n) + 2, out_) != static_cast<std::size_t>(n) + 2)
      Fail();
    written_ += static_cast<std::uint64_t>(n) + 2;
    ++lines_;
  }

  std::uint64_t Written() const { return written_; }
  std::uint64_t Lines() const { return lines_; }

  // Static because main also needs it before a Writer exists, when fopen fails. It reads errno, so
  // nothing that could change errno may come between the failed call and this one.
  [[noreturn]] static void Fail() {
    std::fprintf(stderr, "make_scenario: write failed: %s\n", std::strerror(errno));
    std::exit(1);
  }

 private:
  std::FILE* out_;
  std::uint64_t written_ = 0;
  std::uint64_t lines_ = 0;
};

// Rounds to the nearest count. For 1K, the 200,000 structures scale to 1.95 and give 2, while the
// 50,000 base entries scale to 0.49 and give none.
std::uint64_t Scaled(double referenceCount, std::uint64_t target) {
  return static_cast<std::uint64_t>(std::llround(referenceCount * static_cast<double>(target) /
                                                 ReferenceSize));
}

bool ParseSize(const char* text, std::uint64_t& size) {
  char* end = nullptr;
  // strtoull sets errno on overflow but does not clear it on success, so an older value would look
  // like a failure.
  errno = 0;
  unsigned long long value = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text) return false;
  std::string_view suffix(end);
  // The whole rest of the text must be one known suffix: "10M" shifts 10 by 20 bits to 10485760,
  // while "10MB" is refused.
  int shift = suffix.empty()                     ? 0
              : suffix == "K" || suffix == "k"   ? 10
              : suffix == "M" || suffix == "m"   ? 20
              : suffix == "G" || suffix == "g"   ? 30
                                                 : -1;
  if (shift < 0) return false;
  size = static_cast<std::uint64_t>(value) << shift;
  return true;
}

void WriteScenario(Writer& w, std::uint64_t target) {
  // Takes no seed, so every run starts from the same state.
  Random random;

  w.Line("[Basic]");
  w.Line("Name=Generated benchmark mission");
  w.Line("Intro=x");
  w.Line("Brief=x");
  w.Line("Win=x");
  w.Line("Lose=x");
  w.Line("Action=x");
  w.Line("Player=GoodGuy");
  w.Line("Theme=No Theme");
  w.Line("CarryOverMoney=0");
  w.Line("ToCarryOver=No");
  w.Line("Percent=0");
  w.Line("BuildLevel=15");
  w.Line("");
  w.Line("[Map]");
  w.Line("Theater=temperate");
  w.Line("X=0");
  w.Line("Y=0");
  w.Line("Width=64");
  w.Line("Height=64");
  w.Line("");

  w.Line("[Triggers]");
  for (std::uint64_t i = 0, n = Scaled(TriggerLines, target); i < n; ++i)
    w.Line("trg%06" PRIu64 "=%s,%s,%u,%s,team%05u,%u,0,-1,%u,0,1,0,-1,%s", i, random.Pick(Events),
           random.Pick(Actions), random.Below(1000), random.Below(2) ? "BadGuy" : "GoodGuy",
           random.Below(20000), random.Below(3), random.Below(64), random.Pick(Notes));
  w.Line("");

  w.Line("[Waypoints]");
  for (std::uint64_t i = 0, n = Scaled(WaypointLines, target); i < n; ++i)
    w.Line("%" PRIu64 "=%u", i, random.Below(MapCells));
  w.Line("");

  w.Line("[Units]");
  // %03 is a least width: 7 prints as 007, 1234 in full.
  for (std::uint64_t i = 0, n = Scaled(UnitLines, target); i < n; ++i)
    w.Line("%03" PRIu64 "=%s,%s,256,%u,%u,%s,None,0,-1,%u,1", i, StructureOwner(random),
           random.Pick(UnitCodes), random.Below(MapCells), random.Below(256),
           random.Pick(Missions), random.Below(10));
  w.Line("");

  w.Line("[Infantry]");
  for (std::uint64_t i = 0, n = Scaled(InfantryLines, target); i < n; ++i)
    w.Line("%03" PRIu64 "=%s,%s,256,%u,%u,%s,%u,None,0,-1,%u,1", i, StructureOwner(random),
           random.Pick(InfantryCodes), random.Below(MapCells), random.Below(5),
           random.Pick(Missions), random.Below(256), random.Below(10));
  w.Line("");

  w.Line("[Structures]");
  for (std::uint64_t i = 0, n = Scaled(StructureLines, target); i < n; ++i) {
    // Comment lines come on top of the scaled count. The first, "; block 0", stands before
    // structure 4999, so a file with fewer than 5000 structures has none.
    if (i % 5000 == 4999) w.Line("; block %" PRIu64, i / 5000);
    w.Line("%03" PRIu64 "=%s,%s,256,%u,%u,None", i, StructureOwner(random),
           random.Pick(StructureCodes), random.Below(MapCells), random.Below(4) * 64);
  }
  w.Line("");

  // Entries are numbered downward to 000, as the tool writes them; a few carry stray low bits.
  w.Line("[Base]");
  const std::uint64_t baseCount = Scaled(BaseLines, target);
  // The test comes before the decrement, so the body sees baseCount - 1 down to 0, and a count of
  // zero skips the loop without wrapping.
  for (std::uint64_t i = baseCount; i-- > 0;) {
    std::int32_t coordinate = CellToCoordinate(static_cast<int>(random.Below(MapCells)));
    // Bit 7 lies below the column, so the cell stays the same: 33554944 becomes 33555072.
    if (random.Below(16) == 0) coordinate |= 128;
    w.Line("%03" PRIu64 "=%s,%" PRId32, i, random.Pick(StructureCodes), coordinate);
  }
  w.Line("Count=%" PRIu64, baseCount);
  w.Line("");

  w.Line("[Terrain]");
  for (std::uint64_t i = 0, n = Scaled(TerrainLines, target); i < n; ++i)
    w.Line("%u=%s", random.Below(MapCells), random.Pick(TerrainCodes));
  w.Line("");

  w.Line("[Overlay]");
  // Tested before each line, so the file passes the target by at most 10 bytes, the longest line
  // here being 11 with its end. If the earlier sections already reach the target, the section
  // stays empty.
  while (w.Written() < target)
    w.Line("%u=%s", random.Below(MapCells), random.Pick(OverlayCodes));
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t target = 0;
  if (argc != 3 || !ParseSize(argv[1], target)) {
    std::fprintf(stderr, "usage: make_scenario SIZE[K|M|G] FILE\n");
    return 2;
  }
  // Binary mode keeps the C library from translating the line ends that Line writes itself.
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) Writer::Fail();
  // Static because the stream uses the buffer until fclose, and 1 MiB is large for a stack.
  // setvbuf has to come before the first write.
  static char buffer[1 << 20];
  std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
  Writer writer(out);
  WriteScenario(writer, target);
  // Up to a buffer of data is written only here, so a full disk may not show before this call.
  if (std::fclose(out) != 0) Writer::Fail();
  std::fprintf(stderr, "make_scenario: %s: %" PRIu64 " bytes, %" PRIu64 " lines\n", argv[2],
               writer.Written(), writer.Lines());
  return 0;
}
