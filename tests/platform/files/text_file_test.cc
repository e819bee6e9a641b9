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

#include "platform/files/sys.h"
#include "platform/run_end.h"
#include "test_support.h"

namespace platform {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;
using sys::Call;

constexpr std::size_t B = TextInputBufferSize;

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/fortix-text-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    SetScenarioPlace(ScenarioPlace::Unknown);
  }
  void TearDown() override {
    sys::ClearFaultPlan();
    sys::SetCallLog(nullptr);
    AbandonTemporaries();
    fs::remove_all(dir_);
  }

  std::string Path(std::string_view name) const { return dir_ + "/" + std::string(name); }

  void Put(std::string_view name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }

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

  std::vector<std::string> ReadAll(std::string_view name) const {
    TextFile f;
    Bind(f, Path(name));
    OpenForReading(f);
    std::vector<std::string> lines;
    std::string line;
    while (!Eof(f)) {
      ReadLine(f, line);
      lines.push_back(line);
    }
    Close(f);
    return lines;
  }

  std::string dir_;
};

using testing_support::Ending;

int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST_F(TextFileTest, LineModel) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> want;
  };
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
    for (int i = 0; i < length; ++i) line += static_cast<char>('!' + (length + i) % 90);
    want.push_back(line);
    bytes += line + ends[length % 3];
  }
  Put("in.txt", bytes);
  EXPECT_EQ(ReadAll("in.txt"), want);
}

TEST_F(TextFileTest, AcrossBufferRefills) {
  const std::string x(B - 1, 'x');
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
    TextFile f;
    Bind(f, Path("in.txt"));
    OpenForReading(f);
    std::string line = "stale";
    // Reading without asking first: Eof must see the end right after the last line.
    for (int i = 0; i < c.lines; ++i) {
      EXPECT_FALSE(Eof(f)) << "before line " << i + 1;
      ReadLine(f, line);
    }
    EXPECT_TRUE(Eof(f));
    for (int i = 0; i < 2; ++i) {
      ReadLine(f, line);
      EXPECT_EQ(line, "");
      EXPECT_TRUE(Eof(f));
    }
    Close(f);
  }
}

TEST_F(TextFileTest, OpeningAgainStartsAtTheFirstLine) {
  Put("in.txt", "one\r\ntwo\r\n");
  int before = OpenDescriptors();
  TextFile f;
  Bind(f, Path("in.txt"));
  std::string line;
  for (int pass = 0; pass < 3; ++pass) {
    OpenForReading(f);
    ReadLine(f, line);
    EXPECT_EQ(line, "one");
  }
  Close(f);
  Close(f);  // closing a closed file does nothing
  EXPECT_EQ(OpenDescriptors(), before);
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
    TextFile f;
    Bind(f, c.name);
    const FileError err = TryOpenForReading(f);
    EXPECT_EQ(err.Code(), c.err);
    EXPECT_EQ(err.Kind(), c.kind);
    EXPECT_EQ(f.State, TextFile::Mode::Closed);
    EXPECT_EQ(Ending([&] { OpenForReading(f); }).ExitCode, c.exitCode);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(TextFileTest, ReadFailuresEndTheRun) {
  Put("in.txt", std::string(B - 1, 'x') + "\r\n");
  struct Case {
    const char* name;
    long failAt;
    std::function<void(TextFile&)> stage;
  };
  std::string line;
  const Case cases[] = {
      {"first ReadLine", 1, [&](TextFile& f) { ReadLine(f, line); }},
      {"first Eof", 1, [&](TextFile& f) { Eof(f); }},
      {"Eof looking for the LF of a CR at a refill", 2,
       [&](TextFile& f) {
         ReadLine(f, line);
         Eof(f);
       }},
  };
  int before = OpenDescriptors();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextFile f;
    Bind(f, Path("in.txt"));
    OpenForReading(f);
    sys::SetFaultPlan({Call::Read, c.failAt, EIO, false});
    RunEnded ended = Ending([&] { c.stage(f); });
    sys::ClearFaultPlan();
    EXPECT_EQ(ended.ExitCode, 100);
    EXPECT_EQ(ended.Report(), "Fortix: run-time error 100 (disk read error) while reading " +
                                Path("in.txt") + ": " + std::strerror(EIO) + "\n");
    EXPECT_EQ(f.State, TextFile::Mode::Closed);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(TextFileTest, WriterEndsEveryLineWithCrLf) {
  // Small lines past the buffer's end, and lines bigger than the buffer, written around it.
  std::vector<std::string> lines = {"first", "", "a\rb"};
  for (int i = 0; lines.size() < 3 + 100000; ++i) lines.push_back(std::string(i % 23, 'k'));
  lines.push_back(std::string(TextOutputBufferSize + 5, 'B'));
  lines.push_back(std::string(TextOutputBufferSize - 3, 'c'));  // one byte too many after CR LF
  lines.push_back("after");
  lines.push_back(std::string(TextOutputBufferSize - 2, 'C'));  // exactly fills the buffer
  lines.push_back("last");
  std::string want;
  for (const std::string& line : lines) want += line + "\r\n";

  TextFile f;
  Bind(f, Path("out.ini"));
  OpenForWriting(f);
  for (const std::string& line : lines) WriteLine(f, line);
  Close(f);
  EXPECT_TRUE(Slurp("out.ini") == want);
}

TEST_F(TextFileTest, RewrittenFileAppearsOnlyAtClose) {
  std::vector<sys::LoggedCall> log;
  TextFile f;
  Bind(f, Path("scen.ini"));
  sys::SetCallLog(&log);
  OpenForWriting(f);
  WriteLine(f, "line");

  std::set<std::string> during = Listing();
  ASSERT_EQ(during.size(), 1u);
  const std::string temp = *during.begin();
  EXPECT_EQ(temp.rfind(".scen.ini.fortix-", 0), 0u) << temp;
  EXPECT_EQ(temp.size(), std::string(".scen.ini.fortix-XXXXXX").size());
  EXPECT_EQ(Slurp(temp), "");  // still in the buffer

  Close(f);
  sys::SetCallLog(nullptr);
  EXPECT_EQ(Listing(), std::set<std::string>{"scen.ini"});
  EXPECT_EQ(Slurp("scen.ini"), "line\r\n");

  // Data on disk before the name, the name on disk after it.
  std::vector<Call> kinds;
  for (const auto& call : log) kinds.push_back(call.Kind);
  std::vector<Call> want = {Call::OpenWrite, Call::Write,   Call::Flush, Call::Close,
                            Call::Rename,    Call::OpenDir, Call::Flush, Call::Close};
  // Without a rename that never replaces: a link, then the temporary's name removed.
  if (FORTIX_PORTABLE_POSIX) want.insert(want.begin() + 5, Call::Delete);
  EXPECT_EQ(kinds, want);
  ASSERT_EQ(log.size(), want.size());
  EXPECT_EQ(log[0].Target, Path(temp));
  EXPECT_EQ(log[4].Target, Path(temp) + " -> " + Path("scen.ini"));
  EXPECT_EQ(log[FORTIX_PORTABLE_POSIX ? 6 : 5].Target, dir_ + "/");
}

TEST_F(TextFileTest, TheNewFileKeepsThePermissionBitsOfTheInput) {
  const mode_t modes[] = {0600, 0640, 0755, 0444};
  mode_t oldMask = ::umask(027);
  for (mode_t mode : modes) {
    SCOPED_TRACE(mode);
    Put("in.bak", "x\r\n");
    ASSERT_EQ(::chmod(Path("in.bak").c_str(), mode), 0);
    TextFile in, out;
    Bind(in, Path("in.bak"));
    OpenForReading(in);
    Bind(out, Path("in.ini"));
    OpenForWriting(out, &in);
    Close(out);
    Close(in);
    struct stat st;
    ASSERT_EQ(::stat(Path("in.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    fs::remove(Path("in.ini"));
    fs::remove(Path("in.bak"));
  }
  // Without a file to copy from, it stays its owner's alone.
  TextFile out;
  Bind(out, Path("new.ini"));
  OpenForWriting(out);
  Close(out);
  ::umask(oldMask);
  struct stat st;
  ASSERT_EQ(::stat(Path("new.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(TextFileTest, NoOneButItsOwnerCanOpenTheTemporaryBeforeItHasItsFinalBits) {
  // Another user may pass through the folder; only the file's own bits keep them out.
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  struct Case {
    mode_t Umask;
    mode_t Kept;  // the scenario's bits, which the new file gets in the end
  };
  const Case cases[] = {{0, 0600}, {0, 0666}, {022, 0644}, {002, 0664}, {077, 0644}};
  const mode_t oldMask = ::umask(0);
  for (const Case& c : cases) {
    SCOPED_TRACE("umask " + std::to_string(c.Umask) + ", scenario " + std::to_string(c.Kept));
    ::umask(c.Umask);
    Put("in.bak", "x\r\n");
    ASSERT_EQ(::chmod(Path("in.bak").c_str(), c.Kept), 0);
    TextFile in, out;
    Bind(in, Path("in.bak"));
    OpenForReading(in);
    Bind(out, Path("in.ini"));
    // Before its bits are first set: the temporary as it was created.
    struct stat made {};
    int otherUserOpen = 0;  // 0: not tried (not root); else the errno of another user's open
    sys::SetFaultPlan({Call::Chmod, 1, 0, false, [&] {
                         for (const auto& name : Listing()) {
                           if (name.rfind(".in.ini.fortix-", 0) != 0) continue;
                           const std::string temp = Path(name);
                           ASSERT_EQ(::lstat(temp.c_str(), &made), 0);
                           if (::geteuid() != 0) continue;
                           const testing_support::ChildEnd other = testing_support::RunInChild([&] {
                             if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(200);
                             const int fd = ::open(temp.c_str(), O_RDWR);
                             ::_exit(fd >= 0 ? 0 : errno);
                           });
                           otherUserOpen = other.ExitCode;
                         }
                       }});
    OpenForWriting(out, &in);
    sys::ClearFaultPlan();
    EXPECT_EQ(made.st_mode & 07777, 0600 & ~c.Umask);
    EXPECT_EQ(made.st_uid, ::geteuid());
    if (::geteuid() == 0) {
      EXPECT_EQ(otherUserOpen, EACCES) << "another user opened it";
    }
    WriteLine(out, "y");
    Close(out);
    Close(in);
    struct stat placed {};
    ASSERT_EQ(::stat(Path("in.ini").c_str(), &placed), 0);
    EXPECT_EQ(placed.st_mode & 07777, c.Kept) << "the scenario's bits, whatever the umask";
    fs::remove(Path("in.ini"));
    fs::remove(Path("in.bak"));
  }
  ::umask(oldMask);
}

TEST_F(TextFileTest, FileCreatedMeanwhileIsNotReplaced) {
  TextFile f;
  Bind(f, Path("scen.ini"));
  OpenForWriting(f);
  WriteLine(f, "ours");
  Put("scen.ini", "theirs");
  RunEnded ended = Ending([&] { Close(f); });
  EXPECT_EQ(ended.ExitCode, 5);
  EXPECT_EQ(ended.Report(), "Fortix: run-time error 5 (file access denied) while renaming " +
                              Path("scen.ini") + ": " + std::strerror(EEXIST) + "\n");
  EXPECT_EQ(Slurp("scen.ini"), "theirs");
  EXPECT_EQ(Listing(), std::set<std::string>{"scen.ini"});
  EXPECT_EQ(f.State, TextFile::Mode::Closed);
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
    TextFile in, out;
    Bind(in, Path("scen.bak"));
    OpenForReading(in);
    Bind(out, Path("scen.ini"));
    sys::SetFaultPlan({c.kind, c.failAt, c.err, false});
    RunEnded ended = Ending([&] {
      OpenForWriting(out, &in);
      for (int i = 0; i < (c.bigOutput ? 300000 : 3); ++i) WriteLine(out, "Count=1234567");
      Close(out);
      if (c.exitCode == 0) EndRun(0);
    });
    sys::ClearFaultPlan();
    Close(in);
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
    EXPECT_EQ(out.State, TextFile::Mode::Closed);
    EXPECT_EQ(TryClose(out).Code(), 0);
    fs::remove(Path("scen.ini"));
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(TextFileTest, AbandonTemporariesRemovesUnfinishedOutput) {
  for (void (*abandon)() : {AbandonTemporaries, AbandonTemporariesFromSignal}) {
    TextFile done, a, b;
    Bind(done, Path("done.ini"));
    OpenForWriting(done);
    Close(done);
    Bind(a, Path("a.ini"));
    OpenForWriting(a);
    WriteLine(a, "a");
    Bind(b, Path("b.ini"));
    OpenForWriting(b);
    EXPECT_EQ(Listing().size(), 3u);
    abandon();
    abandon();
    EXPECT_EQ(Listing(), std::set<std::string>{"done.ini"});
    // A late Close cannot bring the file back.
    EXPECT_EQ(TryClose(a).Code(), ENOENT);
    EXPECT_EQ(TryClose(b).Code(), ENOENT);
    EXPECT_EQ(Listing(), std::set<std::string>{"done.ini"});
    fs::remove(Path("done.ini"));
  }
}

TEST_F(TextFileTest, RenameAndDelete) {
  Put("scen.ini", "scenario");
  Put("other.bak", "other");
  TextFile f;
  Bind(f, Path("scen.ini"));
  Rename(f, Path("scen.bak"));
  EXPECT_EQ(f.Name, Path("scen.bak"));
  EXPECT_EQ(Listing(), (std::set<std::string>{"other.bak", "scen.bak"}));

  // Never over an existing file.
  RunEnded ended = Ending([&] { Rename(f, Path("other.bak")); });
  EXPECT_EQ(ended.ExitCode, 5);
  EXPECT_EQ(f.Name, Path("scen.bak"));
  EXPECT_EQ(Slurp("other.bak"), "other");
  EXPECT_EQ(Slurp("scen.bak"), "scenario");

  TextFile other;
  Bind(other, Path("other.bak"));
  Delete(other);
  EXPECT_EQ(Listing(), std::set<std::string>{"scen.bak"});
  EXPECT_EQ(Ending([&] { Delete(other); }).ExitCode, 2);
  TextFile gone;
  Bind(gone, Path("gone.ini"));
  EXPECT_EQ(Ending([&] { Rename(gone, Path("x.ini")); }).ExitCode, 2);
}

TEST_F(TextFileTest, MisuseOfAFileEndsTheRun) {
  Put("in.txt", "x\r\n");
  TextFile closed, input;
  Bind(closed, Path("in.txt"));
  Bind(input, Path("in.txt"));
  OpenForReading(input);
  std::string line;
  struct Case {
    const char* name;
    std::function<void()> stage;
    int exitCode;
  };
  const Case cases[] = {
      {"reading a closed file", [&] { ReadLine(closed, line); }, 6},
      {"Eof of a closed file", [&] { Eof(closed); }, 6},
      {"writing an input file", [&] { WriteLine(input, "x"); }, 6},
      {"renaming an open file", [&] { Rename(input, Path("y.txt")); }, 5},
      {"deleting an open file", [&] { Delete(input); }, 5},
      {"binding an open file", [&] { Bind(input, Path("y.txt")); }, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Ending(c.stage).ExitCode, c.exitCode);
  }
  EXPECT_EQ(input.Name, Path("in.txt"));
  Close(input);
  EXPECT_EQ(Listing(), std::set<std::string>{"in.txt"});
}

TEST_F(TextFileTest, SameFile) {
  Put("a.ini", "a");
  Put("b.ini", "b");
  ASSERT_EQ(::link(Path("a.ini").c_str(), Path("hard.ini").c_str()), 0);
  ASSERT_EQ(::mkdir(Path("sub").c_str(), 0755), 0);
  EXPECT_TRUE(SameFile(Path("a.ini"), Path("a.ini")));
  EXPECT_TRUE(SameFile(Path("a.ini"), Path("hard.ini")));
  EXPECT_TRUE(SameFile(Path("a.ini"), Path("sub/../a.ini")));
  EXPECT_FALSE(SameFile(Path("a.ini"), Path("b.ini")));
  EXPECT_FALSE(SameFile(Path("a.ini"), Path("missing.ini")));
  EXPECT_FALSE(SameFile(Path("missing.ini"), Path("missing.ini")));
}

}  // namespace
}  // namespace platform
