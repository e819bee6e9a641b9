// The skipping and copying fast paths against the plain ReadLine / WriteLine loop: they must see
// the same lines, hand out every line of interest, and copy the same bytes, wherever the line
// ends, the buffer refills and the Ctrl-Z fall.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/temp_files.h"
#include "platform/files/text_file.h"
#include "platform/run_end.h"
#include "support/test_system.h"

namespace platform {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// The inputs are measured in B so that a chosen byte lands on either side of a refill, whatever
// size the buffer has.
constexpr std::size_t B = TextInputBufferSize;

struct Case {
  std::string Name;
  std::string Bytes;
};

// Line ends of every kind, Ctrl-Z, and the bytes the callers look for, around the refills.
std::vector<Case> Cases() {
  // After x the next byte is the last of the first B bytes: in x + "\r\n[Base]" the CR sits at B -
  // 1, the LF at B and the header at B + 1. After y, CR LF are the last two bytes and the header's
  // '[' is the first byte of the second buffer.
  const std::string x(B - 1, 'x');
  const std::string y(B - 2, 'y');
  std::vector<Case> cases = {
      {"empty", ""},
      {"one line without an end", "[a"},
      {"CR LF", "a\r\n[b\r\nc;[\r\n;d\r\n"},
      {"bare CR and LF", "a\r[b\n;c\n\r[d\r\r\n"},
      {"empty lines", "\r\n\r\n[\r\n\n\r"},
      {"Ctrl-Z", "a\r\n[b\x1a[c\r\n"},
      {"header right after a refill", x + "\r\n[Base]\r\nb\r\n"},
      {"header across a refill", y + "\r\n[Ba" + "se]\r\n"},
      {"CR ends a buffer, its LF starts the next", x + "\r\n[n\r\n"},
      {"CR ends a buffer, a header follows", x + "\r[n\r\n"},
      {"LF ends a buffer, CR starts the next", x + "\n\r[n"},
      {"text across a refill", std::string(B - 4, 'p') + "Player=Blue\r\nz\r\n"},
      {"a line longer than the buffer", "a\r\n" + std::string(3 * B + 5, 'q') + "[\r\n[z"},
      {"Ctrl-Z in the second buffer", x + "\r\n[a\x1a[b\r\n"},
      {"the end-of-file mark", "a\r\n[b\r\n\x1a\r\n\x1a"},
      {"the end-of-file mark after a refill", x + "\r\n\x1a\r\n"},
      {"stops in the middle of lines", "abc;def\r\nab[c\r\n; !x\r\n"},
  };
  // Pseudo-random lines over several buffers: few kinds of bytes, so that every pattern occurs.
  for (unsigned seed = 1; seed <= 4; ++seed) {
    // The seeds are fixed and the generator's sequence is set by the standard, so "random 3" is
    // the same text in each run and a failure can be repeated.
    std::mt19937 random(seed);
    const char alphabet[] = "ab=,[;P\r\n";
    const std::string words[] = {"Player=", "[Base]", "; !", "\r\n", "[", ";"};
    std::string bytes;
    while (bytes.size() < 3 * B + 1000) {
      if (random() % 4 == 0)
        bytes += words[random() % std::size(words)];
      else
        bytes += alphabet[random() % (sizeof alphabet - 1)];
      // About one round in three adds a run of up to 89 x's and a CR LF, which gives the fast
      // paths long plain stretches between the stops.
      if (random() % 3 == 0) bytes += std::string(random() % 90, 'x') + "\r\n";
    }
    // One byte in the third buffer is overwritten. The text has at least 3 * B + 1000 bytes, so
    // the index is in range and more than a buffer follows it.
    if (seed == 4) bytes[2 * B + 7] = '\x1a';
    cases.push_back({"random " + std::to_string(seed), bytes});
  }
  return cases;
}

// What the bytes before `offset`, a line start or the end of the text, say ended the line
// before it.
LineEnd EndBefore(const std::string& bytes, FileOffset offset) {
  const auto at = static_cast<std::size_t>(offset);
  if (at == 0) return LineEnd::None;
  if (bytes[at - 1] == '\r') return LineEnd::CR;
  if (bytes[at - 1] != '\n') return LineEnd::None;  // the text ended the last line
  return at >= 2 && bytes[at - 2] == '\r' ? LineEnd::CRLF : LineEnd::LF;
}

void ExpectEndBefore(LineReader& f, const std::string& bytes) {
  const FileOffset at = f.LineOffset();
  EXPECT_EQ(f.EndBefore(), EndBefore(bytes, at)) << "the line end before offset " << at;
}

class TextFileFastPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/fortix-fast-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // Unfinished output is dropped while its folder still exists.
    AbandonTemporaries(testing_support::TheSystem());
    fs::remove_all(dir_);
  }

  std::string Path(std::string_view name) const { return dir_ + "/" + std::string(name); }

  void Put(const std::string& bytes) const { std::ofstream(Path("in.txt"), std::ios::binary) << bytes; }

  std::string Slurp(std::string_view name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // The lines that ReadLine gives, or those that a loop of `skip` and ReadLine gives. Before
  // each line and at the end, the reader must tell what ended the line before.
  std::vector<std::string> Lines(const std::function<void(LineReader&)>& skip) const {
    const std::string bytes = Slurp("in.txt");
    LineReader f;
    f.Bind(testing_support::TheSystem(), Path("in.txt"));
    f.Open();
    std::vector<std::string> lines;
    std::string line;
    while (!f.Eof()) {
      if (skip) {
        skip(f);
        if (f.Eof()) break;
      }
      ExpectEndBefore(f, bytes);
      f.ReadLine(line);
      lines.push_back(line);
    }
    ExpectEndBefore(f, bytes);
    f.ReadLine(line);
    EXPECT_EQ(line, "") << "reading at the end";
    f.Close();
    return lines;
  }

  // Copies the file to out.txt, by WriteLine of every line or through `copy`; gives the lines
  // that `copy` handed out. The new file is made from the one read, as a rewrite's is, so that
  // its buffer is sized by it.
  std::vector<std::string> Copy(const std::function<void(LineReader&, AtomicWriter&)>& copy) const {
    LineReader in;
    AtomicWriter out;
    in.Bind(testing_support::TheSystem(), Path("in.txt"));
    out.Bind(testing_support::TheSystem(), Path("out.txt"));
    ::unlink(Path("out.txt").c_str());
    in.Open();
    out.Open(&in);
    std::vector<std::string> handedOut;
    std::string line;
    const std::string bytes = Slurp("in.txt");
    while (!in.Eof()) {
      if (copy) {
        copy(in, out);
        if (in.Eof()) break;
      }
      ExpectEndBefore(in, bytes);
      in.ReadLine(line);
      handedOut.push_back(line);
      out.WriteLine(line);
    }
    in.Close();
    out.Close();
    return handedOut;
  }

  std::string dir_;
};

// `some` is `all` less lines that fail `interesting`, in order.
void ExpectInterestingKept(const std::vector<std::string>& all, const std::vector<std::string>& some,
                           const std::function<bool(const std::string&)>& interesting) {
  // j is the next line of `some` still to be matched. With all = {"a", "[b", "c"} and some =
  // {"[b", "c"}, "a" is passed as uninteresting, then j goes to 1 and 2. Equal lines are equally
  // interesting, so matching the earliest of them loses nothing.
  std::size_t j = 0;
  for (const std::string& line : all) {
    if (j < some.size() && some[j] == line) {
      ++j;
    } else if (interesting(line)) {
      ADD_FAILURE() << "a line of interest was passed over: \"" << line.substr(0, 40) << "\"";
      return;
    }
  }
  EXPECT_EQ(j, some.size()) << "lines were handed out that ReadLine does not give";
}

// A skip may stop at lines that nobody asked for, but may not pass one that was. The check
// therefore accepts extra lines as long as ReadLine gives them too, in the same order.
TEST_F(TextFileFastPathTest, SkippingKeepsEveryLineOfInterest) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.Name);
    Put(c.Bytes);
    const std::vector<std::string> all = Lines(nullptr);
    for (char first : {'[', ';', 'x'}) {
      SCOPED_TRACE(std::string("beginning with ") + first);
      ExpectInterestingKept(all,
                            Lines([first](LineReader& f) { f.SkipLinesNotBeginningWith(first); }),
                            [first](const std::string& l) { return !l.empty() && l[0] == first; });
    }
    // 'q' begins the line that is longer than three buffers, and one "Player=" is cut by a refill:
    // it starts at B - 4, so "Play" ends one buffer and "er=" starts the next.
    for (const auto& stop : {std::pair<std::string, char>{"Player=", '['}, {"Player=", 'q'},
                             {"a", ';'}, {"", 'x'}, {"[Base]", '['}, {"[Base]", 'q'}}) {
      const std::string text = stop.first;
      const char first = stop.second;
      SCOPED_TRACE("containing \"" + text + "\" or beginning with " + first);
      ExpectInterestingKept(
          all, Lines([&](LineReader& f) { f.SkipLinesWithoutEither(text, first); }),
          [&](const std::string& l) {
            return l.find(text) != std::string::npos || (!l.empty() && l[0] == first);
          });
    }
  }
}

TEST_F(TextFileFastPathTest, CopyingGivesTheBytesOfWriteLine) {
  const std::string stops[] = {"", "[", "[;", ";[", "xy", "P"};
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.Name);
    Put(c.Bytes);
    const std::vector<std::string> all = Lines(nullptr);
    Copy(nullptr);
    // The copy is compared with what WriteLine writes, not with the input: "a\r[b\n" comes out as
    // "a\r\n[b\r\n", and an end-of-file mark is left out. A fast path that copied raw bytes would
    // fail here.
    const std::string want = Slurp("out.txt");
    for (const std::string& s : stops) {
      SCOPED_TRACE("lines beginning with one of \"" + s + "\"");
      std::vector<std::string> handedOut = Copy(
          [&s](LineReader& in, AtomicWriter& out) { in.CopyLinesNotBeginningWith(out, s); });
      // A plain truth test keeps several buffers of text out of the failure message.
      EXPECT_TRUE(Slurp("out.txt") == want) << "the copy differs from line-by-line writing";
      ExpectInterestingKept(all, handedOut, [&s](const std::string& l) {
        return !l.empty() && s.find(l[0]) != std::string::npos;
      });
    }
  }
}

TEST_F(TextFileFastPathTest, TakingGivesTheBytesOfWriteLineAndStopsAtTheLineAskedFor) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.Name);
    Put(c.Bytes);
    std::string want;
    for (const std::string& line : Lines(nullptr)) want += line + "\r\n";
    for (const std::size_t atMost : {std::size_t{1}, std::size_t{7}, std::size_t{100}, B}) {
      SCOPED_TRACE(atMost);
      LineReader in;
      in.Bind(testing_support::TheSystem(), Path("in.txt"));
      in.Open();
      std::string got, line;
      while (!in.Eof()) {
        const std::string_view lines = in.TakeLinesNotBeginningWith("[;", atMost);
        got += lines;
        if (lines.size() > atMost) {
          // The last line taken holds byte atMost - 1; the one before it ends short of it.
          const std::size_t lastStart = lines.rfind('\n', lines.size() - 2);
          ASSERT_LT(lastStart == std::string_view::npos ? 0 : lastStart + 1, atMost);
        }
        if (in.Eof()) break;
        in.ReadLine(line);
        got += line + "\r\n";
      }
      in.Close();
      EXPECT_TRUE(got == want) << "the lines taken differ from line-by-line writing";
    }
  }
}

TEST_F(TextFileFastPathTest, PlainRunsAreCopiedWithoutHandingLinesOut) {
  // Without this the fast path could hand every line to the caller and still pass the tests
  // above, as slowly as before.
  std::string bytes;
  for (int i = 0; bytes.size() < 2 * B; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  Put(bytes + "[Base]\r\nlast\r\n");
  std::vector<std::string> handedOut =
      Copy([](LineReader& in, AtomicWriter& out) { in.CopyLinesNotBeginningWith(out, "[;"); });
  // The limit leaves room for a few lines at the refills and around the header. Handing out each
  // line would give one for each "line N" above.
  EXPECT_LE(handedOut.size(), 8u);
  EXPECT_EQ(Slurp("out.txt"), bytes + "[Base]\r\nlast\r\n");
  std::vector<std::string> kept =
      Lines([](LineReader& f) { f.SkipLinesNotBeginningWith('['); });
  EXPECT_LE(kept.size(), 8u);
  EXPECT_NE(std::find(kept.begin(), kept.end(), "[Base]"), kept.end());
}

TEST_F(TextFileFastPathTest, ALineOffsetReopensTheFileAtThatLine) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.Name);
    Put(c.Bytes);
    LineReader f;
    f.Bind(testing_support::TheSystem(), Path("in.txt"));
    f.Open();
    const FileIdentity identity = f.Identity();
    std::vector<std::string> lines;
    std::vector<off_t> offsets;
    std::string line;
    while (!f.Eof()) {
      // The offset is taken before the read, so offsets[k] is where lines[k] starts.
      offsets.push_back(f.LineOffset());
      f.ReadLine(line);
      lines.push_back(line);
    }
    f.Close();
    // Where a skip stops, the offset is that of the line read there.
    f.Open();
    while (!f.Eof()) {
      f.SkipLinesWithoutEither("Player=", '[');
      if (f.Eof()) break;
      const off_t at = f.LineOffset();
      // Each line starts after the one before it, so the offsets are sorted and can be searched.
      // lower_bound gives the first offset not below `at`, hence the test for equality before k is
      // used as the line's index.
      auto k = std::lower_bound(offsets.begin(), offsets.end(), at) - offsets.begin();
      ASSERT_TRUE(static_cast<std::size_t>(k) < offsets.size() && offsets[k] == at) << at;
      f.ReadLine(line);
      EXPECT_EQ(line, lines[k]);
    }
    f.Close();
    // The first and last lines, and those that start near a refill.
    std::vector<std::size_t> picks;
    for (std::size_t k = 0; k < offsets.size(); ++k) {
      const auto inWindow = static_cast<std::size_t>(offsets[k]) % B;
      // A line at B + 1 has inWindow 1 and is picked, one at 2 * B - 2 has B - 2 and is picked
      // too. An empty file has no offsets and gives no picks.
      if (k == 0 || k + 1 == offsets.size() || inWindow < 3 || inWindow > B - 3) picks.push_back(k);
    }
    for (std::size_t k : picks) {
      SCOPED_TRACE("line " + std::to_string(k) + " at " + std::to_string(offsets[k]));
      ASSERT_TRUE(f.OpenAt(offsets[k], identity));
      // Up to three lines are read, to show that reading goes on properly past the line sought.
      for (std::size_t next = k; next < std::min(k + 3, lines.size()); ++next) {
        f.ReadLine(line);
        EXPECT_EQ(line, lines[next]);
      }
      f.Close();
    }
  }
}

TEST_F(TextFileFastPathTest, AChangedFileIsReopenedAtItsFirstLine) {
  Put("[Structures]\r\na\r\n[Base]\r\nb\r\n");
  LineReader f;
  f.Bind(testing_support::TheSystem(), Path("in.txt"));
  f.Open();
  const FileIdentity identity = f.Identity();
  f.Close();
  std::string line;
  // "[Structures]" with its CR LF takes 14 bytes and "a" with its own takes 3, so "[Base]" starts
  // at 17.
  ASSERT_TRUE(f.OpenAt(17, identity));
  f.ReadLine(line);
  EXPECT_EQ(line, "[Base]");
  f.Close();

  Put("[Base]\r\n[Structures]\r\na\r\n");  // another size
  // The file shrank from 28 to 25 bytes, and 17 now falls inside "[Structures]". False means that
  // the offset was not used; the reader is open all the same and stands at the first line.
  EXPECT_FALSE(f.OpenAt(17, identity));
  f.ReadLine(line);
  EXPECT_EQ(line, "[Base]") << "read from the first line";
  f.Close();
}

TEST_F(TextFileFastPathTest, MisuseEndsTheRun) {
  Put("a\r\n");
  LineReader closed, in;
  AtomicWriter unopened, out;
  closed.Bind(testing_support::TheSystem(), Path("in.txt"));
  in.Bind(testing_support::TheSystem(), Path("in.txt"));
  // With `in` open, the copy to `unopened` can fail only for its output.
  in.Open();
  EXPECT_THROW(closed.SkipLinesNotBeginningWith('['), RunEnded);
  EXPECT_THROW(closed.SkipLinesWithoutEither("x", '['), RunEnded);
  EXPECT_THROW(in.CopyLinesNotBeginningWith(unopened, ""), RunEnded) << "output not open";
  EXPECT_THROW(closed.CopyLinesNotBeginningWith(out, ""), RunEnded) << "input not open";
  in.Close();
}

}  // namespace
}  // namespace platform
