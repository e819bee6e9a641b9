// The block-at-a-time scanners against plain loops over the same bytes: random texts of the
// few bytes they look for, at every length around their 16- and 64-byte strides.
#include "platform/files/text_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace platform::scan {
namespace {

// The length of the first line without its end. A text that opens with CR or LF gives 0, and one
// without either gives its whole size.
std::size_t PlainLineEnd(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] != '\r' && s[i] != '\n') ++i;
  return i;
}

// A line begins at index 0 or right after any CR or LF, so the place between the two bytes of a CR
// LF counts too. No match gives the size, as in the other loops here.
std::size_t PlainLineBeginningWith(std::string_view s, char first) {
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i] == first && (i == 0 || s[i - 1] == '\r' || s[i - 1] == '\n')) return i;
  return s.size();
}

// Counts the bytes of the leading lines that end in CR LF and do not begin with a byte of
// `firsts`. For "ab\r\n[x\r\n" that is 4 with "[" and 8 with an empty `firsts`.
std::size_t PlainPlainLines(std::string_view s, std::string_view firsts) {
  std::size_t good = 0;
  for (std::size_t start = 0; start < s.size();) {
    const std::size_t end = PlainLineEnd(s.substr(start)) + start;
    // A missing line end and a CR as the very last byte both stop here, before s[end + 1] could be
    // read past the text. A lone CR or LF stops the count as well.
    if (end + 1 >= s.size() || s[end] != '\r' || s[end + 1] != '\n') break;
    if (end > start && firsts.find(s[start]) != std::string_view::npos) break;
    start = good = end + 2;
  }
  return good;
}

// The first Ctrl-Z with nothing but line ends and further Ctrl-Zs after it. In "x\x1ay\x1a\r\n"
// the one at 1 is followed by y, so the answer is 3.
std::size_t PlainCtrlZMark(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != CtrlZ) continue;
    bool onlyEnds = true;
    for (std::size_t k = i + 1; k < s.size(); ++k) onlyEnds = onlyEnds && IsLineEndOrCtrlZ(s[k]);
    if (onlyEnds) return i;
  }
  return s.size();
}

// There is one more field than there are separators, so an empty line has one empty field and
// "a,=b" gives "a", "" and "b".
std::vector<std::string> PlainFields(std::string_view line) {
  std::vector<std::string> fields(1);
  for (char c : line) {
    if (c == ',' || c == '=')
      fields.emplace_back();
    else
      fields.back() += c;
  }
  return fields;
}

// Runs `body` with the widest blocks the processor has and with the build's own, and goes back
// to the widest.
template <typename Body>
void AtEveryBlockWidth(Body body) {
  for (const bool wide : {true, false}) {
    SCOPED_TRACE(wide ? "the widest blocks" : "the build's blocks");
    UseWideBlocks(wide);
    body();
  }
  UseWideBlocks(true);
}

// Texts over the bytes that matter, with lengths around the strides.
std::vector<std::string> Texts(const char* alphabet) {
  // The fixed seed gives the same texts on every call, so a failure can be repeated and both block
  // widths meet the same bytes.
  std::mt19937 random(7);
  const std::size_t kinds = std::string_view(alphabet).size();
  std::vector<std::string> texts;
  for (std::size_t length = 0; length < 200; ++length) {
    for (int round = 0; round < 6; ++round) {
      std::string text;
      for (std::size_t i = 0; i < length; ++i) text += alphabet[random() % kinds];
      texts.push_back(text);
    }
  }
  return texts;
}

TEST(TextScan, LinesAndTheirFirstBytesAsAPlainLoopFindsThem) {
  AtEveryBlockWidth([] {
    // CR and LF stand twice in the alphabet of eight, so about half the bytes are line ends and
    // short, empty and broken lines are common.
    for (const std::string& text : Texts("ab[;\r\n\r\n")) {
      SCOPED_TRACE(::testing::PrintToString(text));
      EXPECT_EQ(LineEnd(text.data(), text.size()), PlainLineEnd(text));
      for (char first : {'[', ';'})
        EXPECT_EQ(LineBeginningWith(text.data(), text.size(), first),
                  PlainLineBeginningWith(text, first));
      for (std::string_view firsts : {"", "[", "[;"})
        EXPECT_EQ(PlainLines(text.data(), text.size(), firsts), PlainPlainLines(text, firsts));
      bool endsInCR = false;
      const std::size_t complete = CompleteLines(text.data(), text.size(), endsInCR);
      // The complete part runs through the last CR or LF: "ab\r" gives 3 and ends in CR, "ab\r\nx"
      // gives 4 and does not.
      const std::size_t lastEnd = text.find_last_of("\r\n");
      EXPECT_EQ(complete, lastEnd == std::string::npos ? 0 : lastEnd + 1);
      EXPECT_EQ(endsInCR, !text.empty() && complete == text.size() && text.back() == '\r');
    }
  });
}

TEST(TextScan, TextAndTheEndOfFileMarkAsAPlainLoopFindsThem) {
  AtEveryBlockWidth([] {
    for (const std::string& text : Texts("xyPlayer=\r\n\x1a")) {
      SCOPED_TRACE(::testing::PrintToString(text));
      for (std::string_view wanted : {"Player=", "y", "=\r"}) {
        const std::size_t at = text.find(wanted);
        EXPECT_EQ(Text(text.data(), text.size(), wanted),
                  at == std::string::npos ? text.size() : at);
      }
      EXPECT_EQ(CtrlZBeforeOnlyLineEnds(text.data(), text.size()), PlainCtrlZMark(text));
    }
  });
}

TEST(TextScan, FieldsAsAPlainSplitGivesThem) {
  for (const std::string& line : Texts("ab,= \xe1")) {
    SCOPED_TRACE(::testing::PrintToString(line));
    const std::vector<std::string> want = PlainFields(line);
    std::string_view got[6];
    Fields(line, 1, got, 6);
    for (std::size_t k = 0; k < 6; ++k)
      EXPECT_EQ(got[k], k < want.size() ? want[k] : "") << "field " << k + 1;
    // -1 and 0 name no field. About a third of the bytes are separators, so field 40 is missing
    // from short lines and present in the longest ones.
    for (int n : {-1, 0, 1, 3, 40}) {
      std::string_view one;
      Fields(line, n, &one, 1);
      const bool inLine = n >= 1 && static_cast<std::size_t>(n) <= want.size();
      EXPECT_EQ(one, inLine ? want[static_cast<std::size_t>(n) - 1] : "") << "field " << n;
    }
  }
}

}  // namespace
}  // namespace platform::scan
