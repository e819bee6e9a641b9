// The selection keys driving the built binary in plain mode: key bytes on standard input, the
// rewritten scenario compared with what the keys chose.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

using testing_support::ReadFile;
using testing_support::RunFortix;
using testing_support::TempDir;
using testing_support::WriteFile;

// Each of these keys is a zero byte followed by a code. The length 2 has to be given: without it
// the constructor would stop at the zero byte and make an empty string, and the key would never be
// sent.
const std::string Up("\0H", 2), PgUp("\0I", 2), Down("\0P", 2), PgDn("\0Q", 2);

// Appending whole strings keeps the zero bytes inside the keys. With n of 0 the result is empty.
std::string Times(const std::string& key, int n) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += key;
  return keys;
}

// Twelve enemy structures on cells 1 to 12 (coordinate: column << 8); the old [Base] names
// cell 3.
std::string Scenario() {
  std::string text =
      "[Basic]\r\nPlayer=GoodGuy\r\n\r\n[Structures]\r\n000=GoodGuy,FACT,256,99,0,None\r\n";
  // The lines are numbered 011 to 022, and cell i has the coordinate i * 256, as row 0 adds
  // nothing: cell 3 is 768, the one in the old [Base]. The player's own FACT is no row of the
  // list, so row i of the list is cell i.
  for (int i = 1; i <= 12; ++i)
    text.append("0").append(std::to_string(10 + i)).append("=BadGuy,GUN,256,")
        .append(std::to_string(i)).append(",0,None\r\n");
  return text + "\r\n[Base]\r\n000=GUN,768\r\nCount=1\r\n\r\n[Waypoints]\r\n0=1000\r\n";
}

// The [Base] section that lists `cells`, in table order.
std::string BaseSection(const std::vector<int>& cells) {
  std::string text = "[Base]\r\n";
  // The numbers run downwards, so the last cell gets 000. For cells 2 and 3 the lines are
  // 001=GUN,512 and 000=GUN,768, then Count=2.
  int number = static_cast<int>(cells.size());
  for (int cell : cells) {
    std::string digits = std::to_string(--number);
    // The padding needs a number of at most three digits, as the subtraction is unsigned and would
    // wrap; the twelve rows here reach 011. The product is the right coordinate for row 0 only,
    // that is for cells 0 to 63.
    text += std::string(3 - digits.size(), '0') + digits + "=GUN," + std::to_string(cell * 256) +
            "\r\n";
  }
  // The next header is part of the text, so a match also shows that nothing stands between the new
  // section and it.
  return text + "Count=" + std::to_string(cells.size()) + "\r\n\r\n[Waypoints]";
}

TEST(SelectionRun, KeysChooseWhatTheRewriteLists) {
  struct Case {
    const char* name;
    std::string keys;
    std::vector<int> cells;
  };
  // The cursor starts on cell 1 and only cell 3 is on. PgDn moves nine lines, from 1 to 10, and a
  // further one stops on 12. In the last case Space turns cell 3 off, so 3 is the one missing. The
  // 7 counts three plain keys and two keys of two bytes. Each sequence ends with Enter, because
  // input that just ends writes nothing.
  const Case cases[] = {
      {"Enter keeps the old selection", "\r", {3}},
      {"Down and Space flip the second", Down + " \r", {2, 3}},
      {"Space twice flips back", Times(Down, 2) + "  \r", {3}},
      {"Up on the first line stays there", Up + " \r", {1, 3}},
      {"PgDn then PgUp come back to the first", PgDn + " " + PgUp + " \r", {1, 3, 10}},
      {"PgDn past the end stops on the last", PgDn + PgDn + PgDn + " \r", {3, 12}},
      {"other keys are ignored", std::string("a\tx\0S\0;", 7) + Down + " \r", {2, 3}},
      {"every line", Times(" " + Down, 12) + "\r", {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir.File("scen.ini"), Scenario());
    auto run = RunFortix(dir.Path(), {"scen.ini"}, c.keys);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::string written = ReadFile(dir.File("scen.ini"));
    EXPECT_NE(written.find(BaseSection(c.cells)), std::string::npos) << written;
    EXPECT_EQ(ReadFile(dir.File("scen.bak")), Scenario());
  }
}

// The scenario above with another old [Base] section.
std::string WithOldBase(const std::string& lines) {
  std::string text = Scenario();
  const std::size_t at = text.find("[Base]\r\n");
  // The lines are passed without a final line end; the one added here closes the last of them.
  // Whatever followed the old header is replaced by this fixed tail.
  return text.substr(0, at) + "[Base]\r\n" + lines + "\r\n[Waypoints]\r\n0=1000\r\n";
}

// The new section after a run with `keys`, from its header to the Count line.
std::string RewrittenSection(const std::string& scenario, const std::string& keys) {
  TempDir dir;
  WriteFile(dir.File("scen.ini"), scenario);
  auto run = RunFortix(dir.Path(), {"scen.ini"}, keys);
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  const std::string written = ReadFile(dir.File("scen.ini"));
  const std::size_t from = written.find("[Base]\r\n");
  const std::size_t to = written.find("Count=", from);
  // Without a section or its Count line the whole file is returned, so the failed comparison in
  // the caller prints what was written.
  if (from == std::string::npos || to == std::string::npos) return written;
  // The 8 is the length of "[Base]\r\n". With the header at 100 and the Count line ending at 130,
  // this takes 22 characters from 108, without the final line end.
  return written.substr(from + 8, written.find("\r\n", to) - from - 8);
}

TEST(SelectionRun, ANoChangeEnterGivesTheGameTheOldSectionsCellsInItsOrder) {
  struct Case {
    const char* name;
    std::string old;   // the section's lines
    std::string want;  // the new section's lines, Count= included
  };
  // Cells keep their numbers while the lines are written from the highest down. HQ becomes GUN
  // because the type is taken from the structure on the cell. 1152 is 1024 + 128 and 66560 is
  // 65536 + 1024, so both mean cell 4, which is listed once at its first place. In the last case
  // the entry without a cell is dropped, and the second 000, coming last, is numbered 002.
  const Case cases[] = {
      {"a hand-set order", "000=GUN,768\r\n001=GUN,256\r\n002=GUN,512\r\nCount=3",
       "002=GUN,512\r\n001=GUN,256\r\n000=GUN,768\r\nCount=3"},
      {"as Fortix wrote it", "002=GUN,256\r\n001=GUN,512\r\n000=GUN,768\r\nCount=3",
       "002=GUN,256\r\n001=GUN,512\r\n000=GUN,768\r\nCount=3"},
      // Cell 100 and the cell of 100000000 hold no structure: built once production starts.
      {"entries on cells without a listed structure",
       "000=GUN,768\r\n001=NUKE,100000000\r\n002=SILO,25600\r\nCount=3",
       "002=SILO,25600\r\n001=NUKE,100000000\r\n000=GUN,768\r\nCount=3"},
      {"short lines the game reads", "000=HQ,512\r\n001=GUN,768\r\nCount=2",
       "001=GUN,768\r\n000=GUN,512\r\nCount=2"},
      // 1152 and 66560 name cell 4 with bits off the grid; 16777472 is cell 65, which is empty.
      {"bits off the cell grid", "000=GUN,1152\r\n001=GUN,16777472\r\n002=GUN,66560\r\nCount=3",
       "001=GUN,16777472\r\n000=GUN,1024\r\nCount=2"},
      {"lines the game does not read are read as they always were",
       "000=GUN,768\r\nCount=1\r\n001=GUN,512\r\n002=GUN\r\n000=GUN,256",
       "002=GUN,256\r\n001=GUN,512\r\n000=GUN,768\r\nCount=3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string first = RewrittenSection(WithOldBase(c.old), "\r");
    EXPECT_EQ(first, c.want);
    // And again: what Fortix wrote comes back as it was.
    EXPECT_EQ(RewrittenSection(WithOldBase(first), "\r"), first);
  }
}

TEST(SelectionRun, MinusAndPlusMoveARowInTheRebuildOrderAndHomeAndEndGoToTheEnds) {
  const std::string Home("\0G", 2), End("\0O", 2);
  const std::string old = "000=GUN,768\r\n001=GUN,256\r\nCount=2";  // cells 3, then 1
  struct Case {
    const char* name;
    std::string keys;
    std::string want;
  };
  // Earlier means a lower number. The cursor starts on cell 1, numbered 001, so "-" swaps it with
  // cell 3. A row switched on takes the number of the nearest YES row above it and pushes that one
  // and the later ones up: cell 12 takes 000 from cell 3, which becomes 001, and cell 1 becomes
  // 002.
  const Case cases[] = {
      {"earlier", "-", "001=GUN,768\r\n000=GUN,256\r\nCount=2"},
      {"later", Times(Down, 2) + "+", "001=GUN,768\r\n000=GUN,256\r\nCount=2"},
      {"later than the last, earlier than 000: nothing", "+" + Times(Down, 2) + "-",
       "001=GUN,256\r\n000=GUN,768\r\nCount=2"},
      {"on a NO line: nothing", Down + "-+", "001=GUN,256\r\n000=GUN,768\r\nCount=2"},
      {"End, switched on: just before the YES line above it", End + " ",
       "002=GUN,256\r\n001=GUN,768\r\n000=GUN,3072\r\nCount=3"},
      {"End, switched on, then later twice", End + " ++",
       "002=GUN,3072\r\n001=GUN,256\r\n000=GUN,768\r\nCount=3"},
      {"Home after End", End + Home + " ", "000=GUN,768\r\nCount=1"},
      {"switched on between two", Down + " ",
       "002=GUN,256\r\n001=GUN,512\r\n000=GUN,768\r\nCount=3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RewrittenSection(WithOldBase(old), c.keys + "\r"), c.want);
  }
}

TEST(SelectionRun, EscAfterFlipsWritesNothing) {
  TempDir dir;
  WriteFile(dir.File("scen.ini"), Scenario());
  // The flips turn on cells 1 and 2, so there is a changed selection to discard; the file must
  // still come back byte for byte, without a backup beside it.
  auto run = RunFortix(dir.Path(), {"scen.ini"}, " " + Down + " \x1b");
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(ReadFile(dir.File("scen.ini")), Scenario());
  EXPECT_EQ(dir.List(), std::vector<std::string>{"scen.ini"});
}

}  // namespace
