/*
 * Runs line reading, replacing a file through a temporary, renaming, deleting and folder flushes
 * against real files, with failures injected where the disk would not give them. Input goes in as
 * raw bytes and comes back as lines; output is written by line and compared as raw bytes, with the
 * folder's listing showing which temporaries exist. The tests share one system object, whose fault
 * plan and call log are set just before the step under test and taken off again after it. A
 * failure that ends the run is caught as a value, so that its exit code and report can be
 * compared. Descriptor counts taken before and after show whether the failing paths close what
 * they opened.
 */
#include "platform/files/temp_files.h"
#include "platform/files/text_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/page_memory.h"
#include "platform/files/sys.h"
#include "platform/run_end.h"
#include "test_support.h"

namespace platform {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;
using testing_support::Call;

// Strings built from this size put a chosen byte at the edge of a full reading window. After B - 1
// letters, a CR is at offset B - 1, the last byte of the first window, and the byte after it at
// offset B starts the second.
constexpr std::size_t B = TextInputBufferSize;

// Gives each test an empty folder of its own, so that a test can compare the whole listing and so
// notice a leftover temporary as well as a missing file.
class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the name it chose over the six X's, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/fortix-text-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    SetScenarioPlace(ScenarioPlace::Unknown);
  }
  // The fault plan and the log go first. A test that an ASSERT left early may still have a fault
  // pending, or a log pointer to a vector that no longer exists, and removing the temporaries goes
  // through the same system.
  void TearDown() override {
    testing_support::TheSystem().ClearFaultPlan();
    testing_support::TheSystem().SetCallLog(nullptr);
    AbandonTemporaries(testing_support::TheSystem());
    fs::remove_all(dir_);
  }

  std::string Path(std::string_view name) const { return dir_ + "/" + std::string(name); }

  // The stream lives for this one statement, so the bytes are in the file before the next line of
  // a test runs. An existing file is cut to nothing first, not replaced by a new one.
  void Put(std::string_view name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }

  // Reads without any notion of lines, so line ends and Ctrl-Z come back as they are on disk. A
  // file that cannot be opened gives the same empty string as an empty one; where that matters,
  // the tests check the listing too.
  std::string Slurp(std::string_view name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Every name in the folder, hidden ones included.
  std::set<std::string> Listing() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename());
    return names;
  }

  // Asks Eof before each line, so a file without lines gives an empty vector and not one empty
  // line.
  std::vector<std::string> ReadAll(std::string_view name) const {
    LineReader f;
    f.Bind(testing_support::TheSystem(), Path(name));
    f.Open();
    std::vector<std::string> lines;
    std::string line;
    while (!f.Eof()) {
      f.ReadLine(line);
      lines.push_back(line);
    }
    f.Close();
    return lines;
  }

  std::string dir_;
};

using testing_support::Ending;

// The count includes the descriptor that the iteration itself holds on the folder. It does so in
// each call, so compare two counts and don't read meaning into one. Needs Linux's /proc.
int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// Pins down what a line is: CR, LF and CR LF each end one, and a line end at the end of the text
// starts no further empty line. So "a\r\nb\r\n" is two lines, while "\r\n\n\r" is three empty
// ones.
TEST_F(TextFileTest, LineModel) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> want;
  };
  // Literals are split after \x1a where a letter such as b or c follows, because a hex escape
  // takes in as many hex digits as it finds. The case with a zero byte needs the s suffix on both
  // sides, or the string would stop at that byte.
  const Case cases[] = {
      {"CR", "a\rb\r", {"a", "b"}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"LF", "a\nb\n", {"a", "b"}},
      {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
      {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
      {"mixed", "a\r\nb\nc\rd\r\n", {"a", "b", "c", "d"}},
      {"empty lines", "\r\n\n\r", {"", "", ""}},
      {"last line without an end", "a\r\nlast", {"a", "last"}},
      {"bare CR at the end", "a\r", {"a"}},
      {"empty file", "", {}},
      // Ctrl-Z is the end-of-file mark only where nothing but line ends and Ctrl-Z follow it.
      {"Ctrl-Z in a line", "a\r\nb\x1a" "c\r\nd\r\n", {"a", "b\x1a" "c", "d"}},
      {"Ctrl-Z on a line of its own, text after it", "a\r\n\x1a\r\nb", {"a", "\x1a", "b"}},
      {"Ctrl-Z first, text after it", "\x1a" "a\r\n", {"\x1a" "a"}},
      {"Ctrl-Z, then a blank", "a\r\n\x1a ", {"a", "\x1a "}},
      {"the mark after the last line end", "a\r\nb\r\n\x1a", {"a", "b"}},
      {"the mark right after the text", "a\x1a", {"a"}},
      {"the mark between CR and LF", "a\r\x1a\n", {"a"}},
      {"the mark, then line ends and more Ctrl-Z", "a\r\n\x1a\r\n\x1a\x1a\n", {"a"}},
      {"only Ctrl-Z", "\x1a\x1a", {}},
      {"other control and high bytes are text", "a\0b\t\x1b\xff\r\n"s, {"a\0b\t\x1b\xff"s}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put("in.txt", c.bytes);
    EXPECT_EQ(ReadAll("in.txt"), c.want);
  }
}

// Lines of every length around the scanner's strides, with every kind of line end.
TEST_F(TextFileTest, LinesOfEveryLength) {
  const char* ends[] = {"\r", "\n", "\r\n"};
  std::string bytes;
  std::vector<std::string> want;
  for (int length = 0; length < 200; ++length) {
    std::string line;
    // The characters run from '!' to 'z', 90 of them, so none is a CR, LF or Ctrl-Z. The start
    // moves with the length: length 2 gives "#$", length 3 gives "$%&".
    for (int i = 0; i < length; ++i) line += static_cast<char>('!' + (length + i) % 90);
    want.push_back(line);
    // Length 0 ends with CR, 1 with LF, 2 with CR LF, 3 with CR again. Just the first line is
    // empty, so no line's end touches the end of the line before and merges with it.
    bytes += line + ends[length % 3];
  }
  Put("in.txt", bytes);
  EXPECT_EQ(ReadAll("in.txt"), want);
}

TEST_F(TextFileTest, AcrossBufferRefills) {
  const std::string x(B - 1, 'x');
  // Longer than three windows, so it has to be put together from at least four. The letters run
  // through the alphabet instead of repeating one, so that pieces joined in the wrong order show
  // and not just a wrong length.
  const std::string longLine = [] {
    std::string s;
    for (std::size_t i = 0; s.size() < 3 * B + 17; ++i) s += static_cast<char>('a' + i % 26);
    return s;
  }();
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> want;
  };
  // What a CR or a Ctrl-Z at the end of a window means depends on bytes not yet read. With B - 4
  // letters, the Ctrl-Z is at B - 4, the first CR LF at B - 3 and B - 2, the second CR at B - 1
  // and its LF at B. Everything in the first window still allows the end-of-file mark; the 'z' at
  // B + 1 makes the Ctrl-Z text and the empty line after it real.
  const Case cases[] = {
      {"CR ends a buffer, its LF starts the next", x + "\r\nnext\r\n", {x, "next"}},
      {"CR ends a buffer, LF is the last byte", x + "\r\n", {x}},
      {"CR ends a buffer, a line follows", x + "\rnext", {x, "next"}},
      {"CR ends a buffer, the file ends", x + "\r", {x}},
      {"CR ends a buffer, Ctrl-Z follows", x + "\r\x1a\n", {x}},
      {"CR ends a buffer, CR starts the next", x + "\r\rnext", {x, "", "next"}},
      {"LF ends a buffer, CR starts the next", x + "\n\rnext", {x, "", "next"}},
      {"Ctrl-Z in the first buffer, text in the next", "a\x1a" + x + "\r\nz\r\n",
       {"a\x1a" + x, "z"}},
      {"Ctrl-Z starts the second buffer", x + "y\x1a" "z\r\n", {x + "y\x1a" "z"}},
      {"the mark ends a buffer, line ends fill the next", x + "\x1a\r\n\x1a", {x}},
      {"Ctrl-Z ends a buffer, text follows in the next", x + "\x1a\r\nz", {x + "\x1a", "z"}},
      {"Ctrl-Z and line ends to the end of a buffer, then text",
       std::string(B - 4, 'x') + "\x1a\r\n\r\nz", {std::string(B - 4, 'x') + "\x1a", "", "z"}},
      {"a line longer than the buffer", "a\r\n" + longLine + "\r\nend", {"a", longLine, "end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put("in.txt", c.bytes);
    EXPECT_EQ(ReadAll("in.txt"), c.want);
  }
}

// A file smaller than the usual window is read through a window of its own size, taken from its
// size at the open: what it holds by the time it is read still comes whole, line ends across that
// window included, and a reader used again for a larger file makes room for it.
TEST_F(TextFileTest, AWindowSizedByTheFileStillReadsWhatTheFileHoldsWhenRead) {
  const std::size_t page = PageSize();
  // The seven bytes of "first\r\n" and page - 8 letters fill offsets 0 to page - 2, which puts the
  // CR at page - 1 and its LF at the start of the next page.
  const std::string y(page - 8, 'y');  // after "first\r\n", its CR is the window's last byte
  Put("in.txt", "first\r\n");
  LineReader f;
  f.Bind(testing_support::TheSystem(), Path("in.txt"));
  f.Open();
  // Must come after Open and before the first ReadLine: the open saw a file of seven bytes, and
  // the reads then meet more than a page.
  std::ofstream(Path("in.txt"), std::ios::binary | std::ios::app) << y << "\r\nlast\r\n";
  std::vector<std::string> lines;
  std::string line;
  while (!f.Eof()) {
    f.ReadLine(line);
    lines.push_back(line);
  }
  f.Close();
  EXPECT_EQ(lines, (std::vector<std::string>{"first", y, "last"}));

  // The same reader now gets a first line of three pages, more than the window it needed for the
  // small file.
  const std::string x(3 * page, 'x');
  Put("in.txt", x + "\r\nend\r\n");
  f.Open();
  f.ReadLine(line);
  EXPECT_EQ(line, x);
  f.ReadLine(line);
  EXPECT_EQ(line, "end");
  EXPECT_TRUE(f.Eof());
  f.Close();
}

// Eof has to answer for the lines still to come, not for the bytes: after "a" in the Ctrl-Z case a
// byte is left, yet the file is at its end.
TEST_F(TextFileTest, EofAtEachPositionAndReadingPastTheEnd) {
  struct Case {
    const char* name;
    std::string bytes;
    int lines;
  };
  const Case cases[] = {
      {"CR LF", "a\r\nb\r\n", 2},
      {"no last line end", "a\r\nb", 2},
      {"Ctrl-Z", "a\r\n\x1a", 1},
      {"CR LF across a refill", std::string(B - 1, 'x') + "\r\n", 1},
      {"empty", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put("in.txt", c.bytes);
    LineReader f;
    f.Bind(testing_support::TheSystem(), Path("in.txt"));
    f.Open();
    // Starts with text so that, in the empty file, a ReadLine that left its argument alone would
    // show.
    std::string line = "stale";
    // Reading without asking first: Eof must see the end right after the last line.
    for (int i = 0; i < c.lines; ++i) {
      EXPECT_FALSE(f.Eof()) << "before line " << i + 1;
      f.ReadLine(line);
    }
    EXPECT_TRUE(f.Eof());
    // Twice, because reading past the end must leave the reader at the end and not fail or move
    // it.
    for (int i = 0; i < 2; ++i) {
      f.ReadLine(line);
      EXPECT_EQ(line, "");
      EXPECT_TRUE(f.Eof());
    }
    f.Close();
  }
}

TEST_F(TextFileTest, OpeningAgainStartsAtTheFirstLine) {
  Put("in.txt", "one\r\ntwo\r\n");
  int before = OpenDescriptors();
  LineReader f;
  f.Bind(testing_support::TheSystem(), Path("in.txt"));
  std::string line;
  for (int pass = 0; pass < 3; ++pass) {
    // There is no Close between the passes, so the second and third Open meet a reader that is
    // already open and in the middle of the file. Each must start over and give up the earlier
    // descriptor, which the count at the end checks.
    f.Open();
    f.ReadLine(line);
    EXPECT_EQ(line, "one");
  }
  f.Close();
  f.Close();  // closing a closed file does nothing
  EXPECT_EQ(OpenDescriptors(), before);
}

// While the file is held, a second pass over an unchanged file that fitted the window must take
// its bytes from memory. The log proves it, since equal lines alone would not.
TEST_F(TextFileTest, AHeldFileReadWholeIsReadAgainFromItsWindowWhileItIsAsItWas) {
  struct Case {
    const char* Name;
    std::string Bytes;
    bool FromWindow;
  } cases[] = {
      {"a map", "[Basic]\r\nName=x\r\n[Structures]\r\n0=Red,GTWR,256,1\r\n", true},
      {"the end-of-file mark", "one\r\ntwo\r\n\x1a\r\n\x1a", true},
      {"empty", "", true},
      {"larger than a window", std::string(B + 10, 'x') + "\r\nlast\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Put("in.txt", c.Bytes);
    LineReader f;
    f.Bind(testing_support::TheSystem(), Path("in.txt"));
    // A true result here would mean that the hold failed. It has to be taken while the reader is
    // closed and is given back with Release at the end of the case.
    ASSERT_FALSE(f.File().Hold());
    // Goes to the end of the file before closing, since what is tested is the reuse of a file that
    // was read whole.
    auto lines = [&f] {
      std::vector<std::string> all;
      std::string line;
      f.Open();
      while (!f.Eof()) {
        f.ReadLine(line);
        all.push_back(line);
      }
      f.Close();
      return all;
    };
    const std::vector<std::string> first = lines();
    std::vector<testing_support::LoggedCall> log;
    // Set after the first pass, which has to read the disk, so that the log holds the second pass
    // alone.
    testing_support::TheSystem().SetCallLog(&log);
    EXPECT_EQ(lines(), first);
    testing_support::TheSystem().SetCallLog(nullptr);
    int reads = 0;
    // Seeks count as well as reads, as going back to the start of the file would also mean that
    // the window was not used. The comparison adds 1 or 0 per call.
    for (const auto& call : log) reads += call.Kind == Call::Read || call.Kind == Call::Seek;
    if (c.FromWindow)
      EXPECT_EQ(reads, 0);
    else
      EXPECT_GT(reads, 0);
    f.Open();
    std::string spill;
    // Start gives raw bytes, not lines, so the mark that ReadLine hides is included. The larger
    // file has B + 18 bytes, of which the first B are expected.
    EXPECT_EQ(f.Start(B, spill), c.Bytes.substr(0, B)) << "every byte, the mark's too";
    f.Close();

    // Changed meanwhile: read again, as it is now.
    std::ofstream(Path("in.txt"), std::ios::binary | std::ios::app) << "more\r\n";
    // The file has grown, so the kept window no longer counts. In the case with the mark, the text
    // added after it turns the last Ctrl-Z into part of a line, "\x1amore"; that is why the check
    // is for the ending and not for the whole line.
    std::vector<std::string> now = lines();
    // Has to stop the test, since back() of an empty vector is undefined.
    ASSERT_FALSE(now.empty());
    EXPECT_TRUE(now.back().ends_with("more")) << now.back();
    f.Release();
  }
}

TEST_F(TextFileTest, OnlyRegularFilesOpenForReading) {
  ASSERT_EQ(::mkdir(Path("folder").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
  struct Case {
    std::string name;
    int err;
    FileErrorKind kind;
    int exitCode;
  };
  // The exit code follows the kind of error: 2 where a name or a folder on the way to it is
  // missing, 3 where something on the way is not a folder, 5 where the thing exists but is no
  // regular file.
  const Case cases[] = {
      {Path("folder"), EISDIR, FileErrorKind::IsFolder, 5},
      // would block waiting for a writer if opened plainly
      {Path("fifo"), ENODEV, FileErrorKind::NotAFile, 5},
      {"/dev/null", ENODEV, FileErrorKind::NotAFile, 5},
      {Path("missing"), ENOENT, FileErrorKind::NotFound, 2},
      {Path("missing/x.ini"), ENOENT, FileErrorKind::NotFound, 2},
      {Path("fifo/x.ini"), ENOTDIR, FileErrorKind::PathNotFound, 3},
  };
  int before = OpenDescriptors();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineReader f;
    f.Bind(testing_support::TheSystem(), c.name);
    // TryOpen hands the error back, while Open on the same name below ends the run with the
    // matching code. Neither may leave a descriptor behind.
    const FileError err = f.TryOpen();
    EXPECT_EQ(err.Code(), c.err);
    EXPECT_EQ(err.Kind(), c.kind);
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(Ending([&] { f.Open(); }).ExitCode, c.exitCode);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(TextFileTest, ReadFailuresEndTheRun) {
  // B + 1 bytes: the first window holds the letters and the CR, and only a second read can tell
  // that an LF follows. That makes the second read the one to fail in the last case.
  Put("in.txt", std::string(B - 1, 'x') + "\r\n");
  struct Case {
    const char* name;
    long failAt;
    std::function<void(LineReader&)> stage;
  };
  std::string line;
  const Case cases[] = {
      {"first ReadLine", 1, [&](LineReader& f) { f.ReadLine(line); }},
      {"first Eof", 1, [&](LineReader& f) { f.Eof(); }},
      {"Eof looking for the LF of a CR at a refill", 2,
       [&](LineReader& f) {
         f.ReadLine(line);
         f.Eof();
       }},
  };
  int before = OpenDescriptors();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineReader f;
    f.Bind(testing_support::TheSystem(), Path("in.txt"));
    f.Open();
    // Set after Open, so that the count of reads starts with those of the stage.
    testing_support::TheSystem().SetFaultPlan({Call::Read, c.failAt, EIO, false});
    RunEnded ended = Ending([&] { c.stage(f); });
    testing_support::TheSystem().ClearFaultPlan();
    EXPECT_EQ(ended.ExitCode, 100);
    EXPECT_EQ(ended.Report(), "Fortix: run-time error 100 (disk read error) while reading " +
                                Path("in.txt") + ": " + std::strerror(EIO) + "\n");
    // Nothing here calls Close, so the failing read itself must have closed the file.
    EXPECT_FALSE(f.IsOpen());
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

// The wanted bytes are each line plus CR LF, joined in order, whatever path the writer took for
// it. The CR inside "a\rb" is text to the writer and goes out unchanged.
TEST_F(TextFileTest, WriterEndsEveryLineWithCrLf) {
  // Small lines past the buffer's end, and lines bigger than the buffer, written around it.
  std::vector<std::string> lines = {"first", "", "a\rb"};
  for (int i = 0; lines.size() < 3 + 100000; ++i) lines.push_back(std::string(i % 23, 'k'));
  lines.push_back(std::string(TextOutputBufferSize + 5, 'B'));
  lines.push_back(std::string(TextOutputBufferSize - 3, 'c'));  // one byte too many after CR LF
  lines.push_back("after");
  lines.push_back(std::string(TextOutputBufferSize - 2, 'C'));  // exactly fills the buffer
  lines.push_back("last");
  // Made from a small source, the buffer is a few dozen pages: lines that fill it to within a
  // few bytes, whatever the page size.
  const std::vector<std::string> plain = lines;
  for (std::size_t pages = 16; pages <= 20; ++pages)
    for (std::size_t length = pages * 4096 - 5; length <= pages * 4096 + 1; ++length) {
      // With its CR LF, such a line takes from three bytes less to three bytes more than a whole
      // number of 4096-byte blocks. The short line after it shows whether the writer goes on at
      // the right place.
      lines.push_back(std::string(length, 'p'));
      lines.push_back("s");
    }
  Put("small.ini", "x\r\n");
  for (bool fromSource : {false, true}) {
    SCOPED_TRACE(fromSource ? "made from a small source" : "made from nothing");
    const std::vector<std::string>& written = fromSource ? lines : plain;
    std::string want;
    for (const std::string& line : written) want += line + "\r\n";
    LineReader source;
    source.Bind(testing_support::TheSystem(), Path("small.ini"));
    source.Open();
    AtomicWriter f;
    f.Bind(testing_support::TheSystem(), Path("out.ini"));
    f.Open(fromSource ? &source : nullptr);
    for (const std::string& line : written) f.WriteLine(line);
    f.Close();
    source.Close();
    // Compared as a bool, because EXPECT_EQ would print both texts, over a megabyte each, on a
    // failure.
    EXPECT_TRUE(Slurp("out.ini") == want);
    fs::remove(Path("out.ini"));
  }
}

TEST_F(TextFileTest, RewrittenFileAppearsOnlyAtClose) {
  std::vector<testing_support::LoggedCall> log;
  AtomicWriter f;
  f.Bind(testing_support::TheSystem(), Path("scen.ini"));
  testing_support::TheSystem().SetCallLog(&log);
  f.Open();
  f.WriteLine("line");

  std::set<std::string> during = Listing();
  // An ASSERT, as the next line dereferences begin().
  ASSERT_EQ(during.size(), 1u);
  const std::string temp = *during.begin();
  // Searching backwards from position 0 can match only there, so this asks whether the name begins
  // with the prefix. The leading dot makes the temporary a hidden file.
  EXPECT_EQ(temp.rfind(".scen.ini.fortix-", 0), 0u) << temp;
  EXPECT_EQ(temp.size(), std::string(".scen.ini.fortix-XXXXXX").size());
  EXPECT_EQ(Slurp(temp), "");  // still in the buffer

  f.Close();
  testing_support::TheSystem().SetCallLog(nullptr);
  EXPECT_EQ(Listing(), std::set<std::string>{"scen.ini"});
  EXPECT_EQ(Slurp("scen.ini"), "line\r\n");

  // Data on disk before the name, the name on disk after it.
  std::vector<Call> kinds;
  for (const auto& call : log) kinds.push_back(call.Kind);
  // There is a single Write because the one line stays in the buffer until Close. The first Flush
  // and Close are the file's, the second pair the folder's, which makes the new name itself last.
  std::vector<Call> want = {Call::OpenWrite, Call::Write,   Call::Flush, Call::Close,
                            Call::Rename,    Call::OpenDir, Call::Flush, Call::Close};
  // Without a rename that never replaces: a link, then the temporary's name removed.
  if (FORTIX_PORTABLE_POSIX) want.insert(want.begin() + 5, Call::Delete);
  EXPECT_EQ(kinds, want);
  // Stops here on a wrong count, since the log is indexed below.
  ASSERT_EQ(log.size(), want.size());
  EXPECT_EQ(log[0].Target, Path(temp));
  EXPECT_EQ(log[4].Target, Path(temp) + " -> " + Path("scen.ini"));
  // Where the Delete was inserted at index 5, the opening of the folder moves from 5 to 6.
  EXPECT_EQ(log[FORTIX_PORTABLE_POSIX ? 6 : 5].Target, dir_ + "/");
}

TEST_F(TextFileTest, TheNewFileKeepsThePermissionBitsOfTheInput) {
  const mode_t modes[] = {0600, 0640, 0755, 0444};
  // This mask would cut 0755 down to 0750 and 0444 to 0440 if the mode were just given at
  // creation, so the test passes only if the bits are set explicitly.
  mode_t oldMask = ::umask(027);
  for (mode_t mode : modes) {
    SCOPED_TRACE(mode);
    Put("in.bak", "x\r\n");
    ASSERT_EQ(::chmod(Path("in.bak").c_str(), mode), 0);
    LineReader in;
    AtomicWriter out;
    in.Bind(testing_support::TheSystem(), Path("in.bak"));
    in.Open();
    out.Bind(testing_support::TheSystem(), Path("in.ini"));
    out.Open(&in);
    out.Close();
    in.Close();
    struct stat st;
    ASSERT_EQ(::stat(Path("in.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    // Both names must go before the next mode: the writer does not replace an existing file, and a
    // source left at 0444 could not be written again by an ordinary user.
    fs::remove(Path("in.ini"));
    fs::remove(Path("in.bak"));
  }
  // Without a file to copy from, it stays its owner's alone.
  AtomicWriter out;
  out.Bind(testing_support::TheSystem(), Path("new.ini"));
  out.Open();
  out.Close();
  ::umask(oldMask);
  struct stat st;
  ASSERT_EQ(::stat(Path("new.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// Checks the moment between the creation of the temporary and the setting of its bits, when output
// meant for a private scenario could otherwise be opened by someone else.
TEST_F(TextFileTest, NoOneButItsOwnerCanOpenTheTemporaryBeforeItHasItsFinalBits) {
  // Another user may pass through the folder; only the file's own bits keep them out.
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  struct Case {
    mode_t Umask;
    mode_t Kept;  // the scenario's bits, which the new file gets in the end
  };
  // The pair 0 and 0666 would show a temporary created with the scenario's open bits too early.
  // The pair 077 and 0644 would show final bits that the umask had cut to 0600.
  const Case cases[] = {{0, 0600}, {0, 0666}, {022, 0644}, {002, 0664}, {077, 0644}};
  const mode_t oldMask = ::umask(0);
  for (const Case& c : cases) {
    SCOPED_TRACE("umask " + std::to_string(c.Umask) + ", scenario " + std::to_string(c.Kept));
    ::umask(c.Umask);
    Put("in.bak", "x\r\n");
    ASSERT_EQ(::chmod(Path("in.bak").c_str(), c.Kept), 0);
    LineReader in;
    AtomicWriter out;
    in.Bind(testing_support::TheSystem(), Path("in.bak"));
    in.Open();
    out.Bind(testing_support::TheSystem(), Path("in.ini"));
    // Before its bits are first set: the temporary as it was created.
    struct stat made {};
    int otherUserOpen = 0;  // 0: not tried (not root); else the errno of another user's open
    // The function in the plan runs at the first Chmod, when the temporary exists but still has
    // the bits it was created with. It finds the file by its prefix, as the last six characters
    // are not known.
    testing_support::TheSystem().SetFaultPlan({Call::Chmod, 1, 0, false, [&] {
                         for (const auto& name : Listing()) {
                           if (name.rfind(".in.ini.fortix-", 0) != 0) continue;
                           const std::string temp = Path(name);
                           ASSERT_EQ(::lstat(temp.c_str(), &made), 0);
                           if (::geteuid() != 0) continue;
                           // Done in a child process, because root's rights, once given up, could
                           // not be taken back for the rest of the tests.
                           const testing_support::ChildEnd other = testing_support::RunInChild([&] {
                             // The group changes first, since after setuid the process would no
                             // longer be allowed to change it. Exit code 200 keeps a failure here
                             // apart from the EACCES that is wanted from the open.
                             if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(200);
                             const int fd = ::open(temp.c_str(), O_RDWR);
                             ::_exit(fd >= 0 ? 0 : errno);
                           });
                           otherUserOpen = other.ExitCode;
                         }
                       }});
    out.Open(&in);
    testing_support::TheSystem().ClearFaultPlan();
    // The masks used here take nothing from the owner's bits, so this comes to 0600 in each case;
    // a mask of 022, for one, touches group and others alone.
    EXPECT_EQ(made.st_mode & 07777, 0600 & ~c.Umask);
    EXPECT_EQ(made.st_uid, ::geteuid());
    // Without root the child was not started and the value is still 0, so there is nothing to
    // compare.
    if (::geteuid() == 0) {
      EXPECT_EQ(otherUserOpen, EACCES) << "another user opened it";
    }
    out.WriteLine("y");
    out.Close();
    in.Close();
    struct stat placed {};
    ASSERT_EQ(::stat(Path("in.ini").c_str(), &placed), 0);
    EXPECT_EQ(placed.st_mode & 07777, c.Kept) << "the scenario's bits, whatever the umask";
    fs::remove(Path("in.ini"));
    fs::remove(Path("in.bak"));
  }
  ::umask(oldMask);
}

TEST_F(TextFileTest, FileCreatedMeanwhileIsNotReplaced) {
  AtomicWriter f;
  f.Bind(testing_support::TheSystem(), Path("scen.ini"));
  f.Open();
  f.WriteLine("ours");
  // The name was free at Open and is taken before Close, so the clash can first be noticed when
  // the temporary gets its final name.
  Put("scen.ini", "theirs");
  RunEnded ended = Ending([&] { f.Close(); });
  EXPECT_EQ(ended.ExitCode, 5);
  // The report names the file the user knows, not the temporary, and gives EEXIST as its reason
  // under exit code 5.
  EXPECT_EQ(ended.Report(), "Fortix: run-time error 5 (file access denied) while renaming " +
                              Path("scen.ini") + ": " + std::strerror(EEXIST) + "\n");
  EXPECT_EQ(Slurp("scen.ini"), "theirs");
  EXPECT_EQ(Listing(), std::set<std::string>{"scen.ini"});
  EXPECT_FALSE(f.IsOpen());
}

TEST_F(TextFileTest, WriteFailuresRemoveTheTemporary) {
  struct Case {
    const char* name;
    Call kind;
    long failAt;
    int err;
    int exitCode;  // 0: no failure
    const char* doing;
    bool bigOutput;    // enough lines to flush while writing
    bool targetThere;  // the failure comes after the rename
  };
  // The number picks the call of its kind that fails. For Flush, 1 is the temporary and 2 the
  // folder, by which time the file already has its name and stays. A folder that takes no flush,
  // or cannot be opened for one, is not counted as a failure, hence exit code 0 there.
  const Case cases[] = {
      {"flush at Close", Call::Write, 1, ENOSPC, 101, "writing", false, false},
      {"flush while writing", Call::Write, 1, EIO, 101, "writing", true, false},
      {"second flush while writing", Call::Write, 2, EDQUOT, 101, "writing", true, false},
      {"fsync of the file", Call::Flush, 1, EIO, 101, "flushing", false, false},
      {"close", Call::Close, 1, EIO, 101, "closing", false, false},
      {"rename", Call::Rename, 1, EACCES, 5, "renaming", false, false},
      {"create", Call::OpenWrite, 1, EACCES, 5, "creating", false, false},
      {"create in a read-only folder", Call::OpenWrite, 1, EROFS, 5, "creating", false, false},
      {"keeping the mode", Call::Chmod, 1, EPERM, 5, "creating", false, false},
      {"fsync of the folder", Call::Flush, 2, EIO, 101, "flushing", false, true},
      {"opening the folder", Call::OpenDir, 1, EIO, 101, "flushing", false, true},
      {"folder cannot be synced", Call::Flush, 2, EINVAL, 0, "", false, true},
      {"folder cannot be read", Call::OpenDir, 1, EACCES, 0, "", false, true},
  };
  Put("scen.bak", "old\r\n");
  int before = OpenDescriptors();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineReader in;
    AtomicWriter out;
    in.Bind(testing_support::TheSystem(), Path("scen.bak"));
    in.Open();
    out.Bind(testing_support::TheSystem(), Path("scen.ini"));
    // Set once the input is open and taken off before it is closed, so that the input's own calls
    // are neither counted nor failed. The first Close is then the temporary's.
    testing_support::TheSystem().SetFaultPlan({c.kind, c.failAt, c.err, false});
    RunEnded ended = Ending([&] {
      out.Open(&in);
      // 13 characters and CR LF make 15 bytes a line, so 300000 lines are 4.5 million bytes and
      // several flushes. Three lines are 45 bytes, which stay in the buffer until Close.
      for (int i = 0; i < (c.bigOutput ? 300000 : 3); ++i) out.WriteLine("Count=1234567");
      out.Close();
      // The cases without a failure end with this made-up one, so that they too give a RunEnded,
      // with exit code 0, to compare.
      if (c.exitCode == 0) throw RunEnded{0, "", ""};
    });
    testing_support::TheSystem().ClearFaultPlan();
    in.Close();
    EXPECT_EQ(ended.ExitCode, c.exitCode);
    if (c.exitCode != 0) {
      EXPECT_EQ(ended.Report(), "Fortix: run-time error " + std::to_string(c.exitCode) + " (" +
                                  (c.exitCode == 5 ? "file access denied" : "disk write error") +
                                  ") while " + c.doing + " " + Path("scen.ini") + ": " +
                                  std::strerror(c.err) + "\n");
    }
    std::set<std::string> want = {"scen.bak"};
    if (c.targetThere) want.insert("scen.ini");
    EXPECT_EQ(Listing(), want);
    EXPECT_FALSE(out.IsOpen());
    // After a failure the writer counts as closed, and closing it once more reports nothing new.
    EXPECT_EQ(out.TryClose().Code(), 0);
    // Makes room for the next case, as a target left there would make its rename fail. Removing a
    // name that does not exist is no error.
    fs::remove(Path("scen.ini"));
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(TextFileTest, AWriterGoneBeforeItsCloseTakesItsTemporaryAlong) {
  Put("scen.ini", "old\r\n");
  const int before = OpenDescriptors();
  {
    // The inner block ends the writer's life without a Close. Its destructor must close the
    // descriptor and remove the temporary, and the old scenario keeps its bytes.
    AtomicWriter out;
    out.Bind(testing_support::TheSystem(), Path("scen.ini"));
    out.Open();
    out.WriteLine("new");
    EXPECT_EQ(Listing().size(), 2u) << "the temporary beside the scenario";
  }
  EXPECT_EQ(Listing(), std::set<std::string>{"scen.ini"});
  EXPECT_EQ(Slurp("scen.ini"), "old\r\n");
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(TextFileTest, AbandonTemporariesRemovesUnfinishedOutput) {
  const std::function<void()> abandonings[] = {
      [] { AbandonTemporaries(testing_support::TheSystem()); },
      // As a handler does it, through a system of its own.
      [] {
        // The temporaries were made through the tests' system and must still be found through this
        // one, so their record cannot belong to the system object that is passed in.
        sys::RealSystem direct;
        AbandonTemporaries(direct);
      }};
  for (const std::function<void()>& abandon : abandonings) {
    AtomicWriter done, a, b;
    done.Bind(testing_support::TheSystem(), Path("done.ini"));
    done.Open();
    done.Close();
    a.Bind(testing_support::TheSystem(), Path("a.ini"));
    a.Open();
    a.WriteLine("a");
    b.Bind(testing_support::TheSystem(), Path("b.ini"));
    b.Open();
    // The finished file and the temporaries of a and b.
    EXPECT_EQ(Listing().size(), 3u);
    abandon();
    // The second call finds nothing left to remove and must do no harm, least of all to done.ini,
    // which is no longer a temporary.
    abandon();
    EXPECT_EQ(Listing(), std::set<std::string>{"done.ini"});
    // A late Close cannot bring the file back.
    EXPECT_EQ(a.TryClose().Code(), ENOENT);
    // The writers don't know that their temporaries are gone and find out when closing, so the
    // error is ENOENT and no target appears. Here b wrote nothing, unlike a.
    EXPECT_EQ(b.TryClose().Code(), ENOENT);
    EXPECT_EQ(Listing(), std::set<std::string>{"done.ini"});
    fs::remove(Path("done.ini"));
  }
}

TEST_F(TextFileTest, RenameAndDelete) {
  Put("scen.ini", "scenario");
  Put("other.bak", "other");
  HeldFile f;
  f.Bind(testing_support::TheSystem(), Path("scen.ini"));
  f.Rename(Path("scen.bak"));
  // The object follows its file to the new name. After the refused rename below it must still have
  // this one, or later calls would act on other.bak.
  EXPECT_EQ(f.Name(), Path("scen.bak"));
  EXPECT_EQ(Listing(), (std::set<std::string>{"other.bak", "scen.bak"}));

  // Never over an existing file.
  RunEnded ended = Ending([&] { f.Rename(Path("other.bak")); });
  EXPECT_EQ(ended.ExitCode, 5);
  EXPECT_EQ(f.Name(), Path("scen.bak"));
  EXPECT_EQ(Slurp("other.bak"), "other");
  EXPECT_EQ(Slurp("scen.bak"), "scenario");

  HeldFile other;
  other.Bind(testing_support::TheSystem(), Path("other.bak"));
  other.Delete();
  EXPECT_EQ(Listing(), std::set<std::string>{"scen.bak"});
  // The file is already gone, so the second Delete ends the run with 2, the code for a file not
  // found.
  EXPECT_EQ(Ending([&] { other.Delete(); }).ExitCode, 2);
  HeldFile gone;
  gone.Bind(testing_support::TheSystem(), Path("gone.ini"));
  EXPECT_EQ(Ending([&] { gone.Rename(Path("x.ini")); }).ExitCode, 2);
}

TEST_F(TextFileTest, MisuseOfAFileEndsTheRun) {
  Put("in.txt", "x\r\n");
  LineReader closed, input;
  AtomicWriter unopened;
  unopened.Bind(testing_support::TheSystem(), Path("out.txt"));
  closed.Bind(testing_support::TheSystem(), Path("in.txt"));
  input.Bind(testing_support::TheSystem(), Path("in.txt"));
  input.Open();
  std::string line;
  struct Case {
    const char* name;
    std::function<void()> stage;
    int exitCode;
  };
  // Code 6 stands for reading or writing a file that is not open, code 5 for things that need it
  // closed: renaming, deleting, holding and binding anew.
  const Case cases[] = {
      {"reading a closed file", [&] { closed.ReadLine(line); }, 6},
      {"Eof of a closed file", [&] { closed.Eof(); }, 6},
      {"writing a file not opened", [&] { unopened.WriteLine("x"); }, 6},
      {"renaming an open file", [&] { input.File().Rename(Path("y.txt")); }, 5},
      {"deleting an open file", [&] { input.File().Delete(); }, 5},
      {"holding an open file", [&] { input.File().Hold(); }, 5},
      {"binding an open file", [&] { input.Bind(testing_support::TheSystem(), Path("y.txt")); },
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Ending(c.stage).ExitCode, c.exitCode);
  }
  // The refused Bind and Rename must have left the name as it was, and the reader can still be
  // closed in the usual way.
  EXPECT_EQ(input.Name(), Path("in.txt"));
  input.Close();
  EXPECT_EQ(Listing(), std::set<std::string>{"in.txt"});
}

// Two paths are the same file if they lead to the same file on disk, whatever their spelling, so a
// hard link and a detour through a folder both count. A missing file is not the same as anything,
// not even under its own name, as there is nothing to compare.
TEST_F(TextFileTest, SameFile) {
  Put("a.ini", "a");
  Put("b.ini", "b");
  ASSERT_EQ(::link(Path("a.ini").c_str(), Path("hard.ini").c_str()), 0);
  ASSERT_EQ(::mkdir(Path("sub").c_str(), 0755), 0);
  EXPECT_TRUE(SameFile(testing_support::TheSystem(), Path("a.ini"), Path("a.ini")));
  EXPECT_TRUE(SameFile(testing_support::TheSystem(), Path("a.ini"), Path("hard.ini")));
  EXPECT_TRUE(SameFile(testing_support::TheSystem(), Path("a.ini"), Path("sub/../a.ini")));
  EXPECT_FALSE(SameFile(testing_support::TheSystem(), Path("a.ini"), Path("b.ini")));
  EXPECT_FALSE(SameFile(testing_support::TheSystem(), Path("a.ini"), Path("missing.ini")));
  EXPECT_FALSE(SameFile(testing_support::TheSystem(), Path("missing.ini"), Path("missing.ini")));
}

// A folder that cannot be opened to read, or whose file system takes no flush of a folder, is
// no failure: nothing written is lost by it. Any other failure is the flush's.
TEST_F(TextFileTest, AFolderThatTakesNoFlushIsNoFailure) {
  struct Case {
    const char* Name;
    Call Kind;
    int Errno;
    int Want;
  };
  // The same EIO is passed on from either step, while the errors that just say that this folder
  // cannot be flushed turn into 0.
  const Case cases[] = {
      {"opening it denied", Call::OpenDir, EACCES, 0},
      {"opening it not permitted", Call::OpenDir, EPERM, 0},
      {"opening it failed", Call::OpenDir, EIO, EIO},
      {"no flush for folders (EINVAL)", Call::Flush, EINVAL, 0},
      {"no flush for folders (ENOTSUP)", Call::Flush, ENOTSUP, 0},
      {"the flush failed", Call::Flush, EIO, EIO},
  };
  Put("scen.ini", "x");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    testing_support::TheSystem().SetFaultPlan({c.Kind, 1, c.Errno, false});
    EXPECT_EQ(FlushFolderOf(testing_support::TheSystem(), Path("scen.ini")), c.Want);
    testing_support::TheSystem().ClearFaultPlan();
  }
  // With no fault planned, the temporary folder is really flushed, which shows that the zeros
  // above don't come from a call that was left broken.
  EXPECT_EQ(FlushFolderOf(testing_support::TheSystem(), Path("scen.ini")), 0);
}

}  // namespace
}  // namespace platform
