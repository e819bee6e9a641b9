// Writes a deterministic, realistic scenario of about the requested size:
//
//   make_scenario SIZE FILE      SIZE in bytes, or with a K, M or G suffix (binary units)
//
// Up to the most the game reads (128 KB) the file has the shape of a real map, which map makers'
// scenarios are: at 44 KB, 120 structures of which nine in ten belong to other sides than the
// player's, 40 [Base] entries naming the cells of such structures (a few of them stale), and the
// other sections a map holds (sides, teams, triggers, waypoints, cell triggers, units, infantry,
// terrain, smudge), the counts growing with the size. Larger files are made for the speed of the
// passes: at 100 MB one holds about 2,000,000 lines, 200,000 structures on a 64 x 64 map (cells
// 0-4095) of which nine in ten belong to other sides than the player's, and 50,000 [Base] entries,
// so that the base pass marks a couple of million entries. Every line ends in CR LF; the
// [Overlay] section, the last one, is filled up to the requested size.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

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

void WriteHeader(Writer& w) {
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
}

void WriteTriggers(Writer& w, Random& random, std::uint64_t count) {
  w.Line("[Triggers]");
  for (std::uint64_t i = 0; i < count; ++i)
    w.Line("trg%06" PRIu64 "=%s,%s,%u,%s,team%05u,%u,0,-1,%u,0,1,0,-1,%s", i, random.Pick(Events),
           random.Pick(Actions), random.Below(1000), random.Below(2) ? "BadGuy" : "GoodGuy",
           random.Below(20000), random.Below(3), random.Below(64), random.Pick(Notes));
  w.Line("");
}

void WriteWaypoints(Writer& w, Random& random, std::uint64_t count) {
  w.Line("[Waypoints]");
  for (std::uint64_t i = 0; i < count; ++i) w.Line("%" PRIu64 "=%u", i, random.Below(MapCells));
  w.Line("");
}

void WriteUnits(Writer& w, Random& random, std::uint64_t count) {
  w.Line("[Units]");
  for (std::uint64_t i = 0; i < count; ++i)
    w.Line("%03" PRIu64 "=%s,%s,256,%u,%u,%s,None,0,-1,%u,1", i, StructureOwner(random),
           random.Pick(UnitCodes), random.Below(MapCells), random.Below(256),
           random.Pick(Missions), random.Below(10));
  w.Line("");
}

void WriteInfantry(Writer& w, Random& random, std::uint64_t count) {
  w.Line("[Infantry]");
  for (std::uint64_t i = 0; i < count; ++i)
    w.Line("%03" PRIu64 "=%s,%s,256,%u,%u,%s,%u,None,0,-1,%u,1", i, StructureOwner(random),
           random.Pick(InfantryCodes), random.Below(MapCells), random.Below(5),
           random.Pick(Missions), random.Below(256), random.Below(10));
  w.Line("");
}

void WriteTerrain(Writer& w, Random& random, std::uint64_t count) {
  w.Line("[Terrain]");
  for (std::uint64_t i = 0; i < count; ++i)
    w.Line("%u=%s", random.Below(MapCells), random.Pick(TerrainCodes));
  w.Line("");
}

void WriteOverlay(Writer& w, Random& random, std::uint64_t target) {
  w.Line("[Overlay]");
  while (w.Written() < target)
    w.Line("%u=%s", random.Below(MapCells), random.Pick(OverlayCodes));
}

// Many sections, many lines each, for the speed of the passes over large files.
void WriteLargeScenario(Writer& w, std::uint64_t target) {
  Random random;
  WriteHeader(w);
  WriteTriggers(w, random, Scaled(TriggerLines, target));
  WriteWaypoints(w, random, Scaled(WaypointLines, target));
  WriteUnits(w, random, Scaled(UnitLines, target));
  WriteInfantry(w, random, Scaled(InfantryLines, target));

  w.Line("[Structures]");
  for (std::uint64_t i = 0, n = Scaled(StructureLines, target); i < n; ++i) {
    if (i % 5000 == 4999) w.Line("; block %" PRIu64, i / 5000);
    w.Line("%03" PRIu64 "=%s,%s,256,%u,%u,None", i, StructureOwner(random),
           random.Pick(StructureCodes), random.Below(MapCells), random.Below(4) * 64);
  }
  w.Line("");

  // Entries are numbered downward to 000, as the tool writes them; a few carry stray low bits.
  w.Line("[Base]");
  const std::uint64_t baseCount = Scaled(BaseLines, target);
  for (std::uint64_t i = baseCount; i-- > 0;) {
    std::int32_t coordinate = CellToCoordinate(static_cast<int>(random.Below(MapCells)));
    if (random.Below(16) == 0) coordinate |= 128;
    w.Line("%03" PRIu64 "=%s,%" PRId32, i, random.Pick(StructureCodes), coordinate);
  }
  w.Line("Count=%" PRIu64, baseCount);
  w.Line("");

  WriteTerrain(w, random, Scaled(TerrainLines, target));
  WriteOverlay(w, random, target);
}

// A real map's mix at 44 KB; a map of another size has as many of each per byte.
constexpr double MapSize = 44.0 * 1024;
constexpr double MapTeams = 40;
constexpr double MapTriggers = 60;
constexpr double MapWaypoints = 30;
constexpr double MapCellTriggers = 50;
constexpr double MapInfantry = 130;
constexpr double MapUnits = 70;
constexpr double MapStructures = 120;
constexpr double MapBase = 40;
constexpr double MapTerrain = 250;
constexpr double MapSmudge = 40;

constexpr const char* Sides[] = {"GoodGuy", "BadGuy", "Neutral", "Special"};
constexpr const char* SmudgeCodes[] = {"CR1", "CR3", "CR5", "SC1", "SC4", "BIB1", "BIB2"};

std::uint64_t PerMap(double count, std::uint64_t target) {
  return static_cast<std::uint64_t>(std::llround(count * static_cast<double>(target) / MapSize));
}

struct Placed {
  const char* Code;
  int Cell;
};

// The scenario of one map, in the order a map editor saves its sections.
void WriteMap(Writer& w, std::uint64_t target) {
  Random random;
  WriteHeader(w);

  for (const char* side : Sides) {
    w.Line("[%s]", side);
    w.Line("Allies=%s", side);
    w.Line("Credits=%u", random.Below(100) * 10);
    w.Line("Edge=%s", random.Below(2) ? "North" : "West");
    w.Line("MaxUnit=150");
    w.Line("MaxInfantry=150");
    w.Line("MaxBuilding=150");
    w.Line("");
  }

  w.Line("[TeamTypes]");
  for (std::uint64_t i = 0, n = PerMap(MapTeams, target); i < n; ++i)
    w.Line("team%05" PRIu64 "=%s,0,0,0,0,%u,1,2,%s:%u,%s:%u,3,Move:%u,Attack Base:50,Loop:0,0,0",
           i, random.Below(4) ? "BadGuy" : "GoodGuy", random.Below(8), random.Pick(InfantryCodes),
           1 + random.Below(5), random.Pick(UnitCodes), 1 + random.Below(3), random.Below(30));
  w.Line("");

  const std::uint64_t triggers = PerMap(MapTriggers, target);
  WriteTriggers(w, random, triggers);
  WriteWaypoints(w, random, PerMap(MapWaypoints, target));

  w.Line("[CellTriggers]");
  for (std::uint64_t i = 0, n = PerMap(MapCellTriggers, target); i < n; ++i)
    w.Line("%u=trg%06u", random.Below(MapCells),
           random.Below(static_cast<unsigned>(std::max<std::uint64_t>(triggers, 1))));
  w.Line("");

  WriteInfantry(w, random, PerMap(MapInfantry, target));
  WriteUnits(w, random, PerMap(MapUnits, target));

  // The enemy's structures, for the [Base] section to name.
  std::vector<Placed> enemy;
  w.Line("[Structures]");
  for (std::uint64_t i = 0, n = PerMap(MapStructures, target); i < n; ++i) {
    const char* owner = StructureOwner(random);
    const char* code = random.Pick(StructureCodes);
    const int cell = static_cast<int>(random.Below(MapCells));
    w.Line("%03" PRIu64 "=%s,%s,256,%d,%u,None", i, owner, code, cell, random.Below(4) * 64);
    if (owner[0] != 'G' && owner[0] != 'g') enemy.push_back({code, cell});
  }
  w.Line("");

  // What an earlier run wrote: entries numbered downward to 000, most naming an enemy
  // structure's cell, one in ten a cell whose structure has gone from the map since.
  w.Line("[Base]");
  const std::uint64_t baseCount = PerMap(MapBase, target);
  for (std::uint64_t i = baseCount; i-- > 0;) {
    Placed entry{random.Pick(StructureCodes), static_cast<int>(random.Below(MapCells))};
    if (!enemy.empty() && random.Below(10) != 0) entry = enemy[random.Below(
                                                     static_cast<unsigned>(enemy.size()))];
    w.Line("%03" PRIu64 "=%s,%" PRId32, i, entry.Code, CellToCoordinate(entry.Cell));
  }
  w.Line("Count=%" PRIu64, baseCount);
  w.Line("");

  WriteTerrain(w, random, PerMap(MapTerrain, target));

  w.Line("[Smudge]");
  for (std::uint64_t i = 0, n = PerMap(MapSmudge, target); i < n; ++i) {
    const unsigned cell = random.Below(MapCells);
    w.Line("%u=%s,%u,0", cell, random.Pick(SmudgeCodes), cell);
  }
  w.Line("");

  WriteOverlay(w, random, target);
}

void WriteScenario(Writer& w, std::uint64_t target) {
  // The most the game reads of a scenario.
  constexpr std::uint64_t LargestMap = 128 << 10;
  if (target <= LargestMap)
    WriteMap(w, target);
  else
    WriteLargeScenario(w, target);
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
