// Names that hold control bytes or broken UTF-8 reach no terminal as they are: every message
// that shows a name, on standard output and on standard error, shows them escaped, and a name
// that is plain text shows as it is.
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "terminal/tmux_session.h"
#include "test_support.h"

namespace {

using testing_support::Exists;
using testing_support::RunFortixWith;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string Scenario =
    "[Basic]\r\nPlayer=Blue\r\n\r\n[Structures]\r\n0=Blue,FACT,256,100\r\n1=Red,GUN,256,65\r\n"
    "\r\n[Base]\r\n000=GUN,16777472\r\nCount=1\r\n";

// Bytes that no message may carry: they would act on the terminal, or reorder what it shows
// (the right-to-left override, U+202E, stands for the bidirectional controls).
bool HasControlBytes(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') continue;
    if (c < 0x20 || c == 0x7F || c == 0xFF) return true;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0)
      return true;
    if (text.compare(i, 3, "\xE2\x80\xAE") == 0) return true;
  }
  return false;
}

TEST(ShownNames, EveryMessageThatShowsANameEscapesItsControls) {
  if (testing_support::TestingWindowsBuild())
    GTEST_SKIP() << "Windows names cannot hold control characters";
  struct Name {
    const char* What;
    std::string Stem;   // the file is Stem + ".ini", its backup Stem + ".bak"
    std::string Shown;    // the stem as the messages show it
    std::string OnScreen;  // the same as the console shows it: each byte a code page 437 glyph
  };
  const Name names[] = {
      {"a terminal title", "\x1B]0;owned\x07scen", "\\e]0;owned\\x07scen", ""},
      {"a cleared screen", "\x1B[2Jscen", "\\e[2Jscen", ""},
      {"a forged report line", "two\nFortix: all is well", "two\\nFortix: all is well", ""},
      {"broken UTF-8", "bad\xFF\xFE", "bad\\xff\\xfe", ""},
      {"an 8-bit CSI", "c1\xC2\x9B" "31m", "c1\\xc2\\x9b31m", ""},
      {"the last 8-bit control", "c1\xC2\x9F", "c1\\xc2\\x9f", ""},
      {"a no-break space, the first character after them", "no\xC2\xA0" "break",
       "no\xC2\xA0" "break", "no\u252C\u00E1break"},
      {"plain UTF-8", "caf\xC3\xA9 d\xC3\xA9sert", "caf\xC3\xA9 d\xC3\xA9sert",
       "caf\u251C\u2310 d\u251C\u2310sert"},
      // "scen" and "gnp" shown right to left: the name would read as if it ended in "png".
      {"a right-to-left override", "scen\xE2\x80\xAEgnp", "scen\\xe2\\x80\\xaegnp", ""},
  };
  for (const Name& name : names) {
    SCOPED_TRACE(name.What);
    const std::string ini = name.Stem + ".ini", bak = name.Stem + ".bak";
    const std::string shownIni = name.Shown + ".ini";
    const std::string screen = name.OnScreen.empty() ? name.Shown : name.OnScreen;
    const std::string screenIni = screen + ".ini", screenBak = screen + ".bak";
    struct Seen {
      const char* Message;
      RunResult Run;
      std::string Want;  // on standard output or standard error
    };
    std::vector<Seen> seen;

    TempDir missing;
    seen.push_back({"missing", RunFortixWith(missing.Path(), {ini}, "\r", {}),
                    screenIni + " does not exist"});

    // Only the backup is there, as a run killed outright leaves it: both names are shown.
    TempDir left;
    WriteFile(left.File(bak), Scenario);
    seen.push_back({"left by a stopped run", RunFortixWith(left.Path(), {ini}, "\r", {}),
                    screenIni + " does not exist\n" + screenBak +
                        " exists: it may be this scenario, left by a run that was stopped; "
                        "rename it to " +
                        screenIni + " to use it\n"});

    TempDir held;
    WriteFile(held.File(ini), Scenario);
    const int lock = ::open(held.File(ini).c_str(), O_RDONLY);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    seen.push_back({"in use", RunFortixWith(held.Path(), {ini}, "\r", {}),
                    screenIni + " is in use by another program or another run of Fortix"});
    ::close(lock);

    // A write past the file-size limit: the report names the file and where the scenario is,
    // back under its own name.
    TempDir limited;
    WriteFile(limited.File(ini), Scenario);
    RunOptions small;
    small.FileSizeLimit = 64;
    seen.push_back({"run-time error", RunFortixWith(limited.Path(), {ini}, "\r", small),
                    "while writing " + shownIni + ": File too large\nYour scenario " + shownIni +
                        " is back under its own name, unchanged.\n"});

    // Stopped while the list is shown: the handler's report.
    TempDir stopped;
    WriteFile(stopped.File(ini), Scenario);
    RunOptions open;
    open.KeepInputOpen = true;
    testing_support::RunningFortix run =
        testing_support::StartFortix(stopped.Path(), {ini}, "", open);
    ASSERT_TRUE(testing_support::WaitUntil(
        [&] { return Exists(stopped.File(bak)) && !Exists(stopped.File(ini)); }));
    ::kill(run.Pid, SIGTERM);
    seen.push_back({"signal", testing_support::FinishFortix(run),
                    "Fortix: stopped by SIGTERM.\nYour scenario " + shownIni +
                        " is back under its own name, unchanged.\n"});

    // --check shows the name, and a value that holds the override too.
    TempDir checked;
    WriteFile(checked.File(ini),
              "[Basic]\r\nPlayer=Blue\r\n[Base]\r\n000=GUN\xE2\x80\xAE\r\nCount=1\r\n");
    seen.push_back({"--check", RunFortixWith(checked.Path(), {"--check", ini}, "", {}),
                    shownIni + ":"});
    seen.push_back({"--check, the value", seen.back().Run, "\"GUN\\xe2\\x80\\xae\""});

    for (const Seen& s : seen) {
      SCOPED_TRACE(s.Message);
      const std::string all = s.Run.Out + s.Run.Err;
      EXPECT_NE(all.find(s.Want), std::string::npos) << "out:\n" << s.Run.Out << "\nerr:\n"
                                                      << s.Run.Err;
      EXPECT_FALSE(HasControlBytes(all)) << all;
    }
  }
}

}  // namespace
