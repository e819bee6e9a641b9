/*
 * Turns a console state into text that can be compared and kept as a file. DumpScreen builds the
 * text from the state alone, with RowNumber and Hex for the labels and colours; a test hands the
 * result to ExpectGoldenScreen, which either compares it with the stored copy or replaces that
 * copy.
 */
#include "screen/screen_dump.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/console/codepage.h"
#include "test_support.h"

namespace testing_support {
namespace {

std::string RowNumber(int row) {
  char digits[4];
  std::snprintf(digits, sizeof digits, "%02d", row);
  return digits;
}

char Hex(int value) { return "0123456789ABCDEF"[value & 15]; }

}  // namespace

std::string DumpScreen(const platform::ConsoleState& console) {
  using platform::ScreenColumns;
  using platform::ScreenRows;
  std::string out = "  |";
  // Tens show their digit and the other fives a colon, so columns 1 to 10 read "....:....1".
  for (int x = 1; x <= ScreenColumns; ++x)
    out += x % 10 == 0 ? static_cast<char>('0' + x / 10 % 10) : (x % 5 == 0 ? ':' : '.');
  out += "|\n";
  for (int y = 1; y <= ScreenRows; ++y) {
    out += RowNumber(y) + "|";
    for (int x = 1; x <= ScreenColumns; ++x)
      platform::AppendUtf8(out, platform::ShownCharacter(console, console.At(x, y).Ch));
    out += "|\n";
  }
  out += "colours: text and background, x cells\n";
  for (int y = 1; y <= ScreenRows; ++y) {
    out += RowNumber(y);
    int x = 1;
    // The width test comes before At, so a run ends at the last column. A row wholly in text
    // colour 14 on background 1 becomes " E1x80".
    while (x <= ScreenColumns) {
      const auto& cell = console.At(x, y);
      int run = 1;
      while (x + run <= ScreenColumns && console.At(x + run, y).Fg == cell.Fg &&
             console.At(x + run, y).Bg == cell.Bg)
        ++run;
      out += ' ';
      out += Hex(cell.Fg);
      out += Hex(cell.Bg);
      out += 'x' + std::to_string(run);
      x += run;
    }
    out += '\n';
  }
  return out;
}

void ExpectGoldenScreen(const std::string& name, const std::string& actual) {
  const std::string path = std::string(FORTIX_SOURCE_DIR) + "/tests/screen/golden/" + name + ".txt";
  const char* update = std::getenv("FORTIX_UPDATE_GOLDEN");
  // Any value but 1, even 0, still compares; an updating run compares nothing.
  if (update != nullptr && std::string_view(update) == "1") {
    WriteFile(path, actual);
    std::printf("updated %s\n", path.c_str());
    return;
  }
  EXPECT_EQ(actual, ReadFile(path)) << "golden screen " << path
                                    << " (FORTIX_UPDATE_GOLDEN=1 rewrites it)";
}

}  // namespace testing_support
