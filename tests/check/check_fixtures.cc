/*
 * Builds scenario texts with CR LF line ends and makes a run's output comparable on either
 * platform. FortyStructures sets generated lines between two of the constants, and OfSize pads
 * such a text to an exact length.
 */
#include "check/check_fixtures.h"

#include <cstdio>

namespace check_fixtures {

const std::string Basic = "[Basic]\r\nName=Test\r\nPlayer=GoodGuy\r\n";
const std::string Structures =
    "[Structures]\r\n000=GoodGuy,FACT,256,1234,0,None\r\n001=BadGuy,WEAP,256,500,0,None\r\n"
    "002=BadGuy,GUN,256,65,64,None\r\n";
const std::string Triggers = "[Triggers]\r\nbuild=Time,Production,1,BadGuy,None,0\r\n";

std::string OfSize(const std::string& head, std::size_t size, const std::string& filler) {
  std::string text = head + filler + "\r\n";
  for (int i = 0; text.size() + 40 < size; ++i) text += std::to_string(i) + "=T01,None\r\n";
  // The loop leaves 40 bytes or fewer, and this line takes them all: one for the semicolon, two
  // for CR LF, the rest x. The subtraction is unsigned, so head and filler must leave at least 3
  // bytes.
  text += ";" + std::string(size - text.size() - 3, 'x') + "\r\n";
  return text;
}

std::string FortyStructures() {
  std::string structures = "[Structures]\r\n";
  for (int i = 0; i < 40; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "%03d=BadGuy,PROC,256,%d,0,None\r\n", i, 100 + i);
    structures += line;
  }
  return Basic + structures + Triggers;
}

std::string Commas(std::int64_t n) {
  std::string digits = std::to_string(n);
  // Working from the right keeps the positions still to come valid: 1234567 gets its commas at 4,
  // then at 1.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

std::string Report(const testing_support::RunResult& run) {
  const bool windows = testing_support::TestingWindowsBuild();
  std::string out;
  for (std::size_t i = 0; i < run.Out.size(); ++i) {
    if (run.Out[i] == '\n' && windows) {
      EXPECT_TRUE(!out.empty() && out.back() == '\r') << "a LF without its CR at " << i;
      if (!out.empty() && out.back() == '\r') out.pop_back();
    }
    if (run.Out[i] == '\r' && !windows) ADD_FAILURE() << "a CR at " << i;
    out += run.Out[i];
  }
  return out;
}

}  // namespace check_fixtures
