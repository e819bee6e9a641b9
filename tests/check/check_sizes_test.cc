// The size rule at every size around the game's limit, from 130,880 to 131,075 bytes: what
// --check reports, what the run says before the list and after Enter, and whether the rewrite
// keeps its banner. The expected counts come from the rule itself: after a text of T bytes the
// game has room for floor((131,067 - T) / 4) three-digit keys, none from 131,069 on, and it
// reads 131,071 bytes at most.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "check/check_fixtures.h"
#include "test_support.h"

namespace {

using check_fixtures::Commas;
using check_fixtures::OfSize;
using testing_support::ReadFile;
using testing_support::RunFortix;
using testing_support::TempDir;
using testing_support::WriteFile;

// How the game reads a scenario of `size` bytes whose 40 keys are all in its text.
struct Reading {
  bool Cut = false, Overrun = false;
  std::int64_t Read = 40;
  // A cut text counts as an overrun too, since the 131,071 bytes left of it are past the 131,069
  // mark; code that tells the two apart must test Cut first. Otherwise the division gives the
  // room: 130,907 bytes leave 160 / 4 = 40 keys, 130,908 leave 159 / 4 = 39, and 131,068 leave 0
  // without an overrun.
  explicit Reading(std::int64_t size)
      : Cut(size > 131071),
        Overrun(std::min<std::int64_t>(size, 131071) >= 131069),
        Read(Cut || Overrun ? 0 : std::clamp<std::int64_t>((131067 - size) / 4, 0, 40)) {}
  bool Whole() const { return !Cut && !Overrun && Read == 40; }
  // Ranks readings for the choice about the banner: a possible crash, -1, is worse than no
  // structures read, 0.
  std::int64_t Score() const { return Cut || Overrun ? -1 : Read; }
  bool operator==(const Reading&) const = default;
};

// sizeShown changes just the sentence for a cut text; the other two begin with the size in either
// case.
std::string Shortfall(std::int64_t size, const Reading& r, bool sizeShown) {
  if (r.Cut)
    return "the game reads only 131,071 " +
           (sizeShown ? "of " + Commas(size) + " bytes" : std::string("bytes of it")) +
           " and may crash";
  if (r.Overrun) return Commas(size) + " bytes leave the game no room for structures: it may crash";
  return Commas(size) + " bytes leave the game room for " + std::to_string(r.Read) +
         " of the 40 structures";
}

// Each size gets its own folder and two runs on one file. The check goes first, because the run
// with Enter rewrites scen.ini.
TEST(CheckSizes, TheCountIsExactAtEverySizeForTheCheckAndAfterEnter) {
  const std::string head = check_fixtures::FortyStructures();
  // Accepted as found, the rewrite adds an empty section, and the banner unless it stays out.
  const std::int64_t section = 19;
  const std::int64_t banner = 5 + 67 + 48 + 34 + std::strlen(FORTIX_HOMEPAGE) + 5;
  for (std::int64_t size = 130880; size <= 131075; ++size) {
    SCOPED_TRACE(size);
    TempDir dir;
    const std::string scenario = OfSize(head, static_cast<std::size_t>(size));
    // The padding line closes the text and is longer than the 4 bytes by which the largest size
    // passes 131,071, so the cut falls within the last line.
    const std::int64_t lastLine = std::count(scenario.begin(), scenario.end(), '\n');
    WriteFile(dir.File("scen.ini"), scenario);

    const Reading asRead(size);
    std::string report;
    // Built at every size but used from 130,908 on, where the count is positive and begins with a
    // single byte.
    const std::string cut = "  cut " + Commas(size - 130907) +
                            (size - 130907 == 1 ? " byte" : " bytes") +
                            " to have all 40 structures read\n";
    if (asRead.Cut) {
      report = ":" + std::to_string(lastLine) + ": error: the file has " + Commas(size) +
               " bytes and the game reads the first 131,071: it sees nothing from here on (line " +
               std::to_string(lastLine) +
               "); no room is left for its list of [Structures] keys either, so its structure "
               "reader goes past its buffer and the mission may crash\n" +
               cut + "scen.ini: no [Base] section; 1 error\n";
    } else if (asRead.Overrun) {
      report = ":4: error: [Structures]: after the game's " + Commas(size) +
               " bytes of text its 131,072-byte buffer has no room for the list of keys: the "
               "structure reader goes past its end, and the mission may crash\n" +
               cut + "scen.ini: no [Base] section; 1 error\n";
    } else if (asRead.Read < 40) {
      const std::int64_t after = 40 - asRead.Read - 1;
      char key[8];
      std::snprintf(key, sizeof key, "%03d", static_cast<int>(asRead.Read));
      report = ":" + std::to_string(5 + asRead.Read) + ": error: [Structures] " + key +
               ": no room for this key: after the game's " + Commas(size) +
               " bytes of text its 131,072-byte buffer holds " + std::to_string(asRead.Read) +
               " of the 40 [Structures] keys, so this structure" +
               (after == 0   ? std::string(" is")
                : after == 1 ? std::string(" and the one after it are")
                             : " and the " + std::to_string(after) + " after it are") +
               " never created\n" + cut + "scen.ini: no [Base] section; 1 error\n";
    } else {
      report = ": no [Base] section: nothing to check\n";
    }
    auto check = RunFortix(dir.Path(), {"--check", "scen.ini"}, "");
    EXPECT_EQ(check.ExitCode, asRead.Whole() ? 0 : 1);
    EXPECT_EQ(check.Out, "scen.ini" + report);

    const std::int64_t withBanner = size + section + banner, without = size + section;
    // A tie keeps the banner. At 131,049 bytes the rewrite without it has 131,068 and scores 0
    // against -1, so the banner goes; at 131,050 both score -1 and it stays.
    const bool keepBanner = Reading(withBanner).Score() >= Reading(without).Score();
    const std::int64_t rewrite = keepBanner ? withBanner : without;
    const Reading written(rewrite);
    std::string before, after;
    // The state as found is mentioned if the rewrite changes it. From 131,072 bytes on both texts
    // are cut, the readings are equal and this sentence drops out.
    if (!asRead.Whole() && (written.Whole() || !(asRead == written)))
      before += "As it is, " + Shortfall(size, asRead, true) + ".\n";
    if (!written.Whole()) before += "If written, " + Shortfall(rewrite, written, false) + ".\n";
    if (!keepBanner) {
      const Reading with(withBanner);
      after += with.Score() < 0 ? "The banner is left out: with it the game would have no room for "
                                  "structures.\n"
                                : "The banner is left out: with it the game would read " +
                                      std::to_string(with.Read) + " of the 40 structures.\n";
    }
    if (!written.Whole()) {
      std::string line = Shortfall(rewrite, written, true);
      // The sentence now opens a line. The two forms that begin with a digit pass through
      // unchanged.
      line[0] = static_cast<char>(std::toupper(line[0]));
      // Counted from the rewrite, not from the file as found: 130,889 bytes become 130,908 without
      // the banner, so 1 byte has to go.
      const std::int64_t bytes = rewrite - 130907;
      after += line + ".\nTo have all 40 structures read, cut " + Commas(bytes) +
               (bytes == 1 ? " byte.\n" : " bytes.\n");
    }
    auto enter = RunFortix(dir.Path(), {"scen.ini"}, "\r");
    EXPECT_EQ(enter.ExitCode, 0) << enter.Err;
    // The two fixed texts enclose before, so an empty one proves that nothing was said about room.
    EXPECT_NE(enter.Out.find("not owned by GOODGUY\n" + before + "Updating....\n"),
              std::string::npos)
        << enter.Out;
    EXPECT_NE(enter.Out.find("Changes have been written to the ini-file.\n" + after +
                             "A backup can be found as a .BAK file\n"),
              std::string::npos)
        << enter.Out;
    // The length tells whether the banner was really written or left out, apart from what the run
    // said.
    EXPECT_EQ(static_cast<std::int64_t>(ReadFile(dir.File("scen.ini")).size()), rewrite);
  }
}

}  // namespace
