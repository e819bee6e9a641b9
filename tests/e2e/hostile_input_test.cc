// The built binary against what a user or the system may hand it: standard output that fails,
// names that are no regular file, links, and contents that are empty, binary or huge.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using namespace std::string_literals;
using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::RunFortix;
using testing_support::RunFortixWith;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string Scenario =
    "[Basic]\r\nPlayer=Blue\r\n\r\n[Structures]\r\n0=Blue,FACT,256,100\r\n1=Red,GUN,256,65\r\n"
    "\r\n[Base]\r\n000=GUN,16777472\r\nCount=1\r\n\r\n[Waypoints]\r\n0=1000\r\n";
const std::string OlderBackup = "an older backup\r\n";

std::string FileBanner(int added) {
  const std::string counted =
      "; ! Fortix added " + std::to_string(added) + " lines in the [Base] section\r\n";
  return "; !\r\n; ! This file has been processed by Fortix v1.00                 \r\n" + counted +
         "; ! Get your copy of Fortix at: " FORTIX_HOMEPAGE "\r\n; !\r\n";
}

// The start of a file's bytes, for messages about large files.
std::string Brief(const std::string& bytes) {
  return bytes.size() <= 400
             ? bytes
             : bytes.substr(0, 400) + "... (" + std::to_string(bytes.size()) + " bytes)";
}

// A run ended by a failed operation: a report with its number on standard error whose last line
// tells where the scenario is, and the disk must agree with it. `newScenario` is what a completed
// rewrite writes. Returns that last line.
std::string ExpectTruthfulReport(const TempDir& dir, const RunResult& run, int number,
                                 const std::string& newScenario) {
  EXPECT_FALSE(run.TimedOut);
  EXPECT_EQ(run.ExitCode, number) << run.Err;
  EXPECT_EQ(run.Err.rfind("Fortix: run-time error " + std::to_string(number) + " (", 0), 0u)
      << run.Err;
  const bool hasIni = Exists(dir.File("scen.ini")), hasBak = Exists(dir.File("scen.bak"));
  const std::string ini = hasIni ? ReadFile(dir.File("scen.ini")) : "";
  const std::string bak = hasBak ? ReadFile(dir.File("scen.bak")) : "";
  EXPECT_TRUE((hasIni && ini == Scenario) || (hasBak && bak == Scenario));
  // Every failure here leaves the files where they can go: the older backup waits nowhere.
  for (const auto& name : dir.List())
    EXPECT_TRUE(name == "scen.ini" || name == "scen.bak") << "stray " << name;
  std::string where = run.Err.substr(run.Err.find('\n') + 1);
  if (where.empty()) {
    // Nothing had been touched yet.
    EXPECT_EQ(ini, Scenario);
    EXPECT_EQ(bak, OlderBackup);
    return where;
  }
  if (where.back() == '\n') where.pop_back();
  if (where == "Your scenario scen.ini has not been changed.") {
    EXPECT_EQ(ini, Scenario);
  } else if (where == "Your scenario is safe as scen.bak; rename it to scen.ini to use it again.") {
    EXPECT_EQ(bak, Scenario);
    EXPECT_FALSE(hasIni) << Brief(ini);
  } else if (where == "Your scenario scen.ini is back under its own name, unchanged.") {
    EXPECT_EQ(ini, Scenario);
    EXPECT_EQ(bak, OlderBackup) << "the older backup is back too";
  } else if (where == "The new scenario is scen.ini; the old one is kept as scen.bak.") {
    EXPECT_EQ(ini, newScenario);
    EXPECT_EQ(bak, Scenario);
  } else {
    ADD_FAILURE() << "unknown whereabouts: " << where;
  }
  return where;
}

TEST(ConsoleFailure, StandardOutputThatTakesNothing) {
  struct Case {
    const char* Name;
    RunOptions Options;
  };
  Case cases[2] = {{"/dev/full", {}}, {"a pipe nobody reads", {}}};
  cases[0].Options.StdoutPath = "/dev/full";
  cases[1].Options.StdoutClosedPipe = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    WriteFile(dir.File("scen.ini"), Scenario);
    WriteFile(dir.File("scen.bak"), OlderBackup);
    const RunResult run = RunFortixWith(dir.Path(), {"scen.ini"}, "\r", c.Options);
    // The banner is the first thing written, before any file is touched.
    EXPECT_EQ(run.Err.rfind("Fortix: run-time error 101 (disk write error) while writing to the "
                            "screen (standard output): ",
                            0),
              0u)
        << run.Err;
    ExpectTruthfulReport(dir, run, 101, "");
  }
}

// Standard output is a file that cannot grow past a limit, put at every line end of what a run
// prints in turn, so that the console fails at every stage. The limit holds for the new scenario
// as well, so some runs fail writing that instead; either way the report must be true.
TEST(ConsoleFailure, AtEveryLineOfTheRun) {
  if (testing_support::TestingWindowsBuild())
    GTEST_SKIP() << "a file-size limit is a POSIX resource limit; Windows has none to hit";
  for (const std::string keys : {" \r", " \x1b"}) {
    SCOPED_TRACE(keys == " \r" ? "Enter" : "Esc");
    TempDir dir, outDir;
    WriteFile(dir.File("scen.ini"), Scenario);
    WriteFile(dir.File("scen.bak"), OlderBackup);
    const RunResult clean = RunFortix(dir.Path(), {"scen.ini"}, keys);
    ASSERT_EQ(clean.ExitCode, keys == " \r" ? 0 : 1) << clean.Err;
    const std::string newScenario = keys == " \r" ? ReadFile(dir.File("scen.ini")) : "";
    std::set<std::string> stages;
    for (std::size_t limit = 0; limit < clean.Out.size(); ++limit) {
      if (limit > 0 && clean.Out[limit - 1] != '\n') continue;
      SCOPED_TRACE("standard output stops after " + std::to_string(limit) + " bytes");
      WriteFile(dir.File("scen.ini"), Scenario);
      WriteFile(dir.File("scen.bak"), OlderBackup);
      RunOptions options;
      options.StdoutPath = outDir.File("out");
      options.FileSizeLimit = static_cast<long>(limit);
      const RunResult run = RunFortixWith(dir.Path(), {"scen.ini"}, keys, options);
      stages.insert(ExpectTruthfulReport(dir, run, 101, newScenario));
      const std::string out = ReadFile(outDir.File("out"));
      EXPECT_EQ(clean.Out.substr(0, out.size()), out) << "printed something else";
    }
    // Failures before any file is touched; with the scenario in its backup, which then goes
    // back; and after the end.
    std::set<std::string> want = {"",
                                  "Your scenario scen.ini is back under its own name, unchanged."};
    if (keys == " \r") want.insert("The new scenario is scen.ini; the old one is kept as scen.bak.");
    EXPECT_EQ(stages, want);
  }
}

TEST(HostileName, NoRegularFileIsAScenario) {
  struct Case {
    const char* Name;  // in the folder
    const char* What;
    const char* Says;  // after the name
    bool Posix;  // what only a POSIX system sees so: wine shows these as files it cannot read
  };
  const char* const notAFile = " is a FIFO, a device or a socket, not a scenario";
  const Case cases[] = {
      {"folder.ini", "a folder", " is a folder, not a scenario", false},
      {"fifo.ini", "a FIFO that nobody writes", notAFile, true},
      {"null.ini", "a link to /dev/null", notAFile, true},
      {"tty.ini", "a link to a terminal device", notAFile, true},
      {"dangling.ini", "a link to nothing", " does not exist", false},
      {"loop.ini", "a link to itself", " cannot be read: Too many levels of symbolic links", true},
  };
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.File("folder.ini").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(dir.File("fifo.ini").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("/dev/null", dir.File("null.ini").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/tty", dir.File("tty.ini").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", dir.File("dangling.ini").c_str()), 0);
  ASSERT_EQ(::symlink("loop.ini", dir.File("loop.ini").c_str()), 0);
  const std::vector<std::string> names = dir.List();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    RunOptions options;
    options.TimeoutSeconds = 20;
    const RunResult run = RunFortixWith(dir.Path(), {c.Name}, "\r", options);
    EXPECT_FALSE(run.TimedOut);
    EXPECT_EQ(run.ExitCode, 1) << run.Err;
    EXPECT_EQ(run.Err, "");
    if (c.Posix && testing_support::TestingWindowsBuild()) {
      const std::string said = run.Out.substr(run.Out.rfind('\n', run.Out.size() - 2) + 1);
      EXPECT_TRUE(said == std::string(c.Name) + notAFile + "\n" ||
                  said.rfind(std::string(c.Name) + " cannot be read: ", 0) == 0)
          << said;
    } else {
      const std::string message = std::string(c.Name) + c.Says + "\n";
      ASSERT_GE(run.Out.size(), message.size());
      EXPECT_EQ(run.Out.substr(run.Out.size() - message.size()), message);
    }
    EXPECT_EQ(dir.List(), names) << "nothing is renamed or made";
  }
  struct stat st;
  ASSERT_EQ(::lstat(dir.File("null.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(HostileName, DeviceNamesAreNoScenarios) {
  if (!testing_support::TestingWindowsBuild())
    GTEST_SKIP() << "names of devices are reserved on Windows only";
  TempDir dir;
  // Files of those names can be made from Linux; Windows would open the devices for them.
  for (const char* name : {"con.ini", "NUL.ini", "aux", "COM1.ini", "lpt9.ini"}) {
    SCOPED_TRACE(name);
    WriteFile(dir.File(name), Scenario);
    const std::string shown = std::string(name) + (std::string(name) == "aux" ? ".ini" : "");
    const RunResult run = RunFortix(dir.Path(), {name}, "\r");
    EXPECT_EQ(run.ExitCode, 1) << run.Err;
    EXPECT_NE(run.Out.find(shown + " does not exist\n"), std::string::npos) << run.Out;
    EXPECT_EQ(ReadFile(dir.File(name)), Scenario);
  }
}

// Windows drops the dots and spaces at the end of a name: each of these opens scen.ini, and its
// backup is scen.bak, where an older one is replaced, never "scen..bak" beside it.
TEST(HostileName, TrailingDotsAndSpacesNameTheFileWindowsOpens) {
  if (!testing_support::TestingWindowsBuild())
    GTEST_SKIP() << "POSIX takes every name as it is";
  for (const char* name : {"scen.ini.", "scen.ini ", "scen.ini...", "scen.ini. .", "scen."}) {
    SCOPED_TRACE(std::string("\"") + name + "\"");
    TempDir dir;
    WriteFile(dir.File("scen.ini"), Scenario);
    WriteFile(dir.File("scen.bak"), "an older backup\r\n");
    const RunResult run = RunFortix(dir.Path(), {name}, "\r");
    EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"scen.bak", "scen.ini"}));
    EXPECT_EQ(ReadFile(dir.File("scen.bak")), Scenario);
  }
}

TEST(HostileName, ALinkIsReadThroughAndMovedItself) {
  if (testing_support::TestingWindowsBuild())
    GTEST_SKIP() << "symbolic links as POSIX has them; a Windows program sees them through wine";
  for (const std::string keys : {" \r", " \x1b"}) {
    const bool enter = keys == " \r";
    SCOPED_TRACE(enter ? "Enter" : "Esc");
    TempDir plain, linked;
    WriteFile(plain.File("scen.ini"), Scenario);
    ASSERT_EQ(RunFortix(plain.Path(), {"scen.ini"}, keys).ExitCode, enter ? 0 : 1);
    ASSERT_EQ(::mkdir(linked.File("maps").c_str(), 0755), 0);
    WriteFile(linked.File("maps/real.txt"), Scenario);
    ASSERT_EQ(::symlink("maps/real.txt", linked.File("scen.ini").c_str()), 0);

    const RunResult run = RunFortix(linked.Path(), {"scen.ini"}, keys);
    EXPECT_EQ(run.ExitCode, enter ? 0 : 1) << run.Err;
    EXPECT_EQ(ReadFile(linked.File("maps/real.txt")), Scenario) << "the link's target is only read";
    const std::string link = linked.File(enter ? "scen.bak" : "scen.ini");
    struct stat st;
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    char target[PATH_MAX] = {};
    ASSERT_GT(::readlink(link.c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "maps/real.txt");
    if (enter) {
      ASSERT_EQ(::lstat(linked.File("scen.ini").c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode)) << "the new scenario is a file of its own";
      EXPECT_EQ(ReadFile(linked.File("scen.ini")), ReadFile(plain.File("scen.ini")));
      EXPECT_EQ(linked.List(), (std::vector<std::string>{"maps", "scen.bak", "scen.ini"}));
    } else {
      EXPECT_EQ(linked.List(), (std::vector<std::string>{"maps", "scen.ini"}));
    }
  }
}

// What stands under the backup name is deleted only when it is a file that can be read, and a
// link goes, never its target. Anything else stops the rename, and the scenario stays as it was.
TEST(HostileName, WhatStandsUnderTheBackupName) {
  struct Case {
    const char* What;
    void (*Make)(const TempDir& dir);
    int ExitCode;
    bool PosixOnly;  // FIFOs and symbolic links: skipped for the Windows build
  };
  // What cannot be read is refused before anything is touched (exit code 1); what cannot be
  // seen at all (a link to nothing) is found when the rename fails.
  const Case cases[] = {
      {"a folder",
       [](const TempDir& d) { ASSERT_EQ(::mkdir(d.File("scen.bak").c_str(), 0755), 0); }, 1,
       false},
      {"a FIFO", [](const TempDir& d) { ASSERT_EQ(::mkfifo(d.File("scen.bak").c_str(), 0644), 0); },
       1, true},
      {"a link to nothing",
       [](const TempDir& d) { ASSERT_EQ(::symlink("nowhere", d.File("scen.bak").c_str()), 0); }, 5,
       true},
      {"a link to a file",
       [](const TempDir& d) {
         WriteFile(d.File("other.txt"), OlderBackup);
         ASSERT_EQ(::symlink("other.txt", d.File("scen.bak").c_str()), 0);
       },
       0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    if (c.PosixOnly && testing_support::TestingWindowsBuild()) continue;
    TempDir dir;
    WriteFile(dir.File("scen.ini"), Scenario);
    c.Make(dir);
    const std::vector<std::string> names = dir.List();
    const RunResult run = RunFortix(dir.Path(), {"scen.ini"}, "\r");
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err;
    if (c.ExitCode == 0) {
      EXPECT_EQ(ReadFile(dir.File("scen.bak")), Scenario);
      EXPECT_EQ(ReadFile(dir.File("other.txt")), OlderBackup) << "the link's target stays";
      continue;
    }
    if (c.ExitCode == 1) {
      EXPECT_EQ(run.Err, "");
      EXPECT_NE(run.Out.find("scen.bak exists and cannot be read ("), std::string::npos)
          << run.Out;
      EXPECT_NE(run.Out.find("move it away or make it readable, then run Fortix again. Nothing "
                             "has been changed\n"),
                std::string::npos)
          << run.Out;
    } else {
      EXPECT_EQ(run.Err.rfind(
                    "Fortix: run-time error 5 (file access denied) while renaming scen.ini: ", 0),
                0u)
          << run.Err;
      EXPECT_NE(run.Err.find("\nYour scenario scen.ini has not been changed.\n"),
                std::string::npos)
          << run.Err;
    }
    EXPECT_EQ(ReadFile(dir.File("scen.ini")), Scenario);
    EXPECT_EQ(dir.List(), names);
  }
}

// Bytes of every value but the line ends and Ctrl-Z, NUL included; no line starts a section or
// a comment, and none names one.
std::string GarbageLines(std::uint32_t seed, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    int length = static_cast<int>(seed % 200);
    text += 'x';
    for (int k = 0; k < length; ++k) {
      seed = seed * 1664525u + 1013904223u;
      char c = static_cast<char>(seed >> 24);
      if (c == '\r' || c == '\n' || c == 26 || c == '[') c = '\0';
      text += c;
    }
    text += "\r\n";
  }
  return text;
}

TEST(HostileContent, DefinedResultsForOddFiles) {
  const std::string garbage = GarbageLines(7, 40), tail = GarbageLines(11, 40);
  ASSERT_EQ((garbage + tail).find("Player="), std::string::npos);
  ASSERT_NE(garbage.find('\0'), std::string::npos);
  const std::string binaryStructures =
      "[Structures]\r\n0=Blue,FACT,256,100\r\n1=Re\0d,G\xFF\0N,256,65\r\n"s;
  const std::string eightBitStructures =
      "[Structures]\r\n0=\x81"
      "BER,FACT,256,100\r\n1=\x9A"
      "BER,\xB0\xB1\xB2\xDB\xDB,256,65\r\n";
  struct Case {
    const char* Name;
    std::string Bytes;
    int ExitCode;
    std::string Out;     // a part of standard output
    std::string Result;  // scen.ini afterwards
  };
  const std::string noSection = "Player is\n[Structures] section not found in ini-file\n";
  const std::vector<Case> cases = {
      {"an empty file", "", 1, noSection, ""},
      {"only Ctrl-Z", "\x1a\x1a\x1a", 1, noSection, "\x1a\x1a\x1a"},
      {"a stray Ctrl-Z is text: the line it starts is no header",
       "Player=Blue\r\n\x1a[Structures]\r\n1=Red,GUN,256,65\r\n", 1,
       "Player is Blue\n[Structures] section not found", ""},
      {"stray Ctrl-Z keep their lines; only the end-of-file mark ends the text",
       "Player=Blue\r\n[Structures]\r\n1=Red,GUN,256,65\r\n[Base]\r\n[Tail]\r\nx=1\x1a"
       "2\r\n\x1a\r\ny=3\r\n\x1a\r\n\x1a",
       0, "Found 1 structure(s) not owned by BLUE\n",
       FileBanner(1) +
           "Player=Blue\r\n[Structures]\r\n1=Red,GUN,256,65\r\n[Base]\r\n000=GUN,16777472\r\n"
           "Count=1\r\n\r\n[Tail]\r\nx=1\x1a"
           "2\r\n\x1a\r\ny=3\r\n"},
      {"binary lines around the sections, binary fields",
       "[Basic]\r\nPlayer=Blue\r\n" + garbage + binaryStructures + "[Base]\r\nCount=0\r\n" +
           "[Tail]\r\n" + tail,
       0, "Found 1 structure(s) not owned by BLUE\n",
       FileBanner(1) + "[Basic]\r\nPlayer=Blue\r\n" + garbage + binaryStructures +
           "[Base]\r\n000=G\xFF\0N,16777472\r\nCount=1\r\n\r\n[Tail]\r\n"s + tail},
      {"8-bit owners and codes: only a to z have an upper case",
       "Player=\x81"
       "ber\r\n" +
           eightBitStructures,
       0,
       "Player is \u00fcber\nFound 1 structure(s) not owned by \u00fc"
       "BER",
       FileBanner(1) +
           "Player=\x81"
           "ber\r\n" +
           eightBitStructures + "[Base]\r\n000=\xB0\xB1\xB2\xDB,16777472\r\nCount=1\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    WriteFile(dir.File("scen.ini"), c.Bytes);
    const RunResult run = RunFortix(dir.Path(), {"scen.ini"}, " \r");
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_NE(run.Out.find(c.Out), std::string::npos) << run.Out;
    const std::string result = ReadFile(dir.File("scen.ini"));
    EXPECT_EQ(result, c.ExitCode == 0 ? c.Result : c.Bytes);
    if (c.ExitCode == 0) {
      EXPECT_EQ(ReadFile(dir.File("scen.bak")), c.Bytes);
    } else {
      EXPECT_EQ(dir.List(), std::vector<std::string>{"scen.ini"});
    }
  }
}

// The scenario is read four times and copied once; memory must stay near the longest line. The
// test holds no large text while the child runs, as a forked child counts its parent's pages.
TEST(HostileContent, AFiftyMegabyteLine) {
  constexpr std::size_t kLine = std::size_t{50} << 20;
  constexpr long kLineKb = kLine >> 10;
  constexpr long kLimitKb = 3 * kLineKb + 32 * 1024;
  struct Case {
    const char* Name;
    std::string Head, Rest;
    int ExitCode;
  };
  const Case cases[] = {
      {"one line among others",
       "[Basic]\r\nPlayer=Blue\r\nText=", "\r\n[Structures]\r\n1=Red,GUN,256,65\r\n", 0},
      {"a file that is a single line", "", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto bytes = [&] { return c.Head + std::string(kLine, 'v') + c.Rest; };
    TempDir dir;
    WriteFile(dir.File("scen.ini"), bytes());
    const RunResult run = RunFortix(dir.Path(), {"scen.ini"}, "\r");
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err;
    EXPECT_GT(run.PeakMemoryKb, kLineKb) << "the line is held whole";
    // AddressSanitizer holds freed blocks back and keeps shadow memory: no bound of ours.
    if (!testing_support::SanitizedBuild) {
      EXPECT_LT(run.PeakMemoryKb, kLimitKb);
    }
    const std::string result = ReadFile(dir.File("scen.ini"));
    if (c.ExitCode == 0) {
      // Lines are never cut.
      EXPECT_TRUE(result == FileBanner(0) + bytes() + "[Base]\r\nCount=0\r\n\r\n") << Brief(result);
      EXPECT_TRUE(ReadFile(dir.File("scen.bak")) == bytes());
    } else {
      EXPECT_TRUE(result == bytes()) << Brief(result);
      EXPECT_EQ(dir.List(), std::vector<std::string>{"scen.ini"});
    }
  }
}

TEST(HostileContent, AHundredThousandSections) {
  std::string before, after;
  for (int i = 0; i < 100000; ++i) {
    before += "[S" + std::to_string(i) + "]\r\nk=v\r\n";
    after += "[T" + std::to_string(i) + "]\r\nk=v\r\n";
  }
  const std::string lead = "[Basic]\r\nPlayer=Blue\r\n" + before +
                           "[Structures]\r\n1=Red,GUN,256,65\r\n2=Red,SAM,256,66\r\n";
  TempDir dir;
  WriteFile(dir.File("scen.ini"), lead + "[Base]\r\n000=GUN,16777472\r\nCount=1\r\n" + after);
  const RunResult run = RunFortix(dir.Path(), {"scen.ini"}, "\r");
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_NE(run.Out.find("Found 2 structure(s) not owned by BLUE\nFound 1 structure(s) already"),
            std::string::npos);
  const std::string result = ReadFile(dir.File("scen.ini"));
  EXPECT_TRUE(result ==
              FileBanner(1) + lead + "[Base]\r\n000=GUN,16777472\r\nCount=1\r\n\r\n" + after)
      << Brief(result);
}

}  // namespace
