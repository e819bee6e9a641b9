// Header lines of every shape through the passes and the writer, against a reader that finds
// sections as the game does: a "[" at the very start of a line, then the name in any letter
// case and "]", whatever follows; a section runs to the next line that begins with "[".
#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run.h"
#include "platform/console/display.h"
#include "platform/run_end.h"
#include "scenario/structure_table.h"
#include "test_support.h"

using testing_support::TheConsole;

namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// The game's way: the header line and the line after the section's last, if there is one.
struct Section {
  std::size_t Header, End;
};
std::optional<Section> GameSection(const std::vector<std::string>& lines, std::string_view name) {
  auto isHeader = [&](const std::string& line) {
    if (line.size() < name.size() + 2 || line[0] != '[' || line[name.size() + 1] != ']')
      return false;
    for (std::size_t i = 0; i < name.size(); ++i)
      if (std::toupper(static_cast<unsigned char>(line[i + 1])) !=
          std::toupper(static_cast<unsigned char>(name[i])))
        return false;
    return true;
  };
  for (std::size_t h = 0; h < lines.size(); ++h) {
    if (!isHeader(lines[h])) continue;
    std::size_t end = h + 1;
    while (end < lines.size() && (lines[end].empty() || lines[end][0] != '[')) ++end;
    return Section{h, end};
  }
  return std::nullopt;
}

std::string Banner(int count) {
  return "; !\r\n; ! This file has been processed by Fortix v1.00                 \r\n"
         "; ! Fortix added " +
         std::to_string(count) +
         " lines in the [Base] section\r\n"
         "; ! Get your copy of Fortix at: " FORTIX_HOMEPAGE "\r\n; !\r\n";
}

// How one scenario fares through the whole run with Enter.
struct Outcome {
  int ExitCode = 0;
  std::vector<bool> Marks;  // the table's rows marked as the list started
  std::string Written;
};

class SectionRule : public testing_support::ProgramStateTest {
 protected:
  Outcome Run(const std::string& scenario) {
    testing_support::ResetPlatformState();
    WriteFile(dir_.File("scen.ini"), scenario);
    ::unlink(dir_.File("scen.bak").c_str());
    TheConsole().UseDisplay(platform::MakeScriptedDisplay("\r"));
    Outcome o;
    driver::Run run{testing_support::TheConsole(), testing_support::TheSystem()};
    o.ExitCode = testing_support::RunWholeSequence(run, {dir_.File("scen.ini")}).ExitCode;
    for (std::size_t row = 0; row < run.Scenario.Table.size(); ++row)
      o.Marks.push_back(run.Scenario.Order.Rebuild(static_cast<std::int64_t>(row)));
    o.Written = ReadFile(dir_.File("scen.ini"));
    return o;
  }
};

// A header line's shape: text before the name, how the name is spelled, text after it.
struct Shape {
  const char* Before;
  char Spelling;  // 'U' upper case, 'L' lower case, 'M' as usual, 'S' one letter short
  const char* After;
};
const Shape Shapes[] = {
    {"[", 'U', "]"},           {"[", 'L', "]"},
    {"[", 'M', "] "},          {"[", 'M', "] ; rebuilt"},
    {"[", 'M', "]=1"},         {"  [", 'M', "]"},
    {"xx[", 'M', "]"},         {"Note: see [", 'M', "] below"},
    {"; the [", 'M', "]"},     {"[Basic] ; see [", 'M', "]"},
    {"[", 'M', "s]"},          {"[", 'S', "]"},
};

std::string Spelled(const Shape& shape, std::string name) {
  for (char& c : name) {
    if (shape.Spelling == 'U') c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (shape.Spelling == 'L') c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (shape.Spelling == 'S') name.pop_back();
  return shape.Before + name + shape.After;
}

TEST_F(SectionRule, TheBaseHeaderIsFoundAsTheGameFindsIt) {
  for (const Shape& shape : Shapes) {
    const std::string header = Spelled(shape, "Base");
    SCOPED_TRACE(header);
    const std::string scenario =
        "[Basic]\r\nPlayer=Blue\r\n[Structures]\r\n1=Red,GUN,256,65\r\n[Map]\r\n" + header +
        "\r\n000=GUN,16777472\r\nCount=1\r\n[Waypoints]\r\n0=1\r\n";
    const std::vector<std::string> lines = Lines(scenario);
    const std::optional<Section> game = GameSection(lines, "Base");

    const Outcome o = Run(scenario);
    ASSERT_EQ(o.ExitCode, 0);
    EXPECT_EQ(o.Marks, std::vector<bool>{game.has_value()}) << "pre-marked as the game reads it";
    // The game's section, and only it, is replaced; every other line stays in its place.
    const std::string section =
        game ? "[Base]\r\n000=GUN,16777472\r\nCount=1\r\n\r\n" : "[Base]\r\nCount=0\r\n\r\n";
    std::string want = Banner(game ? 1 : 0);
    const std::size_t before = game ? game->Header : lines.size();
    for (std::size_t i = 0; i < before; ++i) want += lines[i] + "\r\n";
    want += section;
    for (std::size_t i = game ? game->End : lines.size(); i < lines.size(); ++i)
      want += lines[i] + "\r\n";
    EXPECT_EQ(o.Written, want);
  }
}

TEST_F(SectionRule, TheStructuresHeaderIsFoundAsTheGameFindsIt) {
  for (const Shape& shape : Shapes) {
    const std::string header = Spelled(shape, "Structures");
    SCOPED_TRACE(header);
    const std::string scenario = "[Basic]\r\nPlayer=Blue\r\n" + header +
                                 "\r\n1=Red,GUN,256,65\r\n[Base]\r\n000=GUN,16777472\r\n";
    const bool game = GameSection(Lines(scenario), "Structures").has_value();
    const Outcome o = Run(scenario);
    if (game) {
      EXPECT_EQ(o.ExitCode, 0);
      EXPECT_EQ(o.Marks, std::vector<bool>{true});
      EXPECT_NE(o.Written.find(header + "\r\n1=Red,GUN,256,65\r\n[Base]\r\n000=GUN,16777472\r\n"),
                std::string::npos);
    } else {
      EXPECT_EQ(o.ExitCode, 1) << "no [Structures] section";
      EXPECT_EQ(o.Written, scenario);
    }
  }
}

}  // namespace
