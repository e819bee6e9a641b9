/*
 * Runs Fortix twice on one scenario, in-process and in a tmux pane, so that tests can compare the
 * two. RunVirtually plugs a Recorder into the console and brings back the screen before each key
 * code, the final screen and the rewritten file. Start writes a shell script into run_ and opens a
 * pane on it; the waiting helpers then poll the pane or the files the script leaves. A test
 * therefore calls Start first, waits for text before sending keys or signals, and calls ExitCode
 * before ExpectTerminalRestored.
 */
#include "terminal/terminal_fixture.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <stdexcept>

#include "driver/run.h"
#include "platform/console/codepage.h"
#include "platform/console/display.h"
#include "support/test_system.h"
#include "platform/console/terminal_map.h"
#include "platform/run_end.h"

using testing_support::TheConsole;

namespace terminal_testing {

using platform::ConsoleState;
using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::WaitUntil;
using testing_support::WriteFile;

const std::string Scenario =
    "[Basic]\r\nPlayer=GoodGuy\r\n\r\n"
    "[Structures]\r\n"
    "000=GoodGuy,FACT,256,1234,0,None\r\n"
    "001=BadGuy,FACT,256,650,0,None\r\n"
    "002=BadGuy,PROC,256,1100,0,None\r\n"
    "003=BadGuy,NUKE,256,845,0,None\r\n"
    "004=BadGuy,GUN,256,65,64,None\r\n"
    "005=BadGuy,SAM,256,9,0,None\r\n"
    "006=BadGuy,HAND,256,2000,0,None\r\n"
    "007=Neutral,ARCO,256,4000,0,None\r\n"
    "008=GoodGuy,PYLE,256,130,0,None\r\n"
    "009=Renegade,ATWR,256,3333,0,None\r\n"
    "010=BadGuy,NUK2,256,1500,0,None\r\n"
    "011=BadGuy,SILO,256,1501,0,None\r\n"
    "012=Special,EYE,256,4095,0,None\r\n"
    "013=BadGuy,TMPL,256,0,0,None\r\n\r\n"
    "[Base]\r\n000=FACT,167774720\r\nCount=1\r\n";

// The explicit length is needed because the leading NUL would otherwise end the string at once.
// Each of these keys counts as two key codes, so Down followed by a space leads to Screen(3), not
// Screen(2).
const std::string Up("\0H", 2), Down("\0P", 2), PgUp("\0I", 2), PgDn("\0Q", 2);

namespace {

std::string Joined(const std::vector<std::string>& rows) {
  std::string text;
  for (std::size_t i = 0; i < rows.size(); ++i)
    text += std::to_string(i + 1) + "|" + rows[i] + "\n";
  return text;
}

// Keeps the console as it stands before each key code is read.
class Recorder final : public platform::Display {
 public:
  // `before` is held by reference and must outlive the recorder, or at least its last ReadKey.
  Recorder(std::string keys, std::vector<ConsoleState>& before)
      : keys_(std::move(keys)), before_(before) {}
  void Show(const ConsoleState& console) override { shown_ = console; }
  int ReadKey() override {
    // The index stops moving once the keys run out, so n codes give at most n + 1 screens and
    // further reads overwrite the last one.
    if (before_.size() <= next_) before_.resize(next_ + 1);
    before_[next_] = shown_;
    // The cast keeps codes above 127 from turning negative. Past the end every read yields Esc
    // (27), so a run that wants more keys is told to leave instead of waiting.
    return next_ < keys_.size() ? static_cast<unsigned char>(keys_[next_++]) : 27;
  }
  void Stop(const std::string&) override {}
  bool StreamsTranscript() const override { return false; }

 private:
  std::string keys_;
  std::size_t next_ = 0;
  std::vector<ConsoleState>& before_;
  ConsoleState shown_;
};

}  // namespace

// Console coordinates start at 1, while the returned rows start at index 0. TmuxSession::Rows
// trims blanks the same way, which lets the two be compared with ==.
std::vector<std::string> TextRows(const ConsoleState& console) {
  std::vector<std::string> text;
  for (int y = 1; y <= platform::ScreenRows; ++y) {
    std::string row;
    for (int x = 1; x <= platform::ScreenColumns; ++x)
      platform::AppendUtf8(row, platform::ShownCharacter(console, console.At(x, y).Ch));
    while (!row.empty() && row.back() == ' ') row.pop_back();
    text.push_back(row);
  }
  return text;
}

std::vector<std::string> TextRowsNarrow(const ConsoleState& console) {
  std::vector<std::string> rows = TextRows(console);
  for (auto& row : rows) row = platform::NarrowText(row);
  return rows;
}

bool Contains(const std::vector<std::string>& rows, const std::string& text) {
  for (const auto& row : rows)
    if (row.find(text) != std::string::npos) return true;
  return false;
}

// The base set-up comes before the skips because TearDown, and with it the base tear-down, runs
// for a skipped test too.
void TerminalTest::SetUp() {
  ProgramStateTest::SetUp();
  if (!platform::HaveTerminalBackEnd()) GTEST_SKIP() << "built without the terminal back end";
  if (!testing_support::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
}

void TerminalTest::TearDown() {
  tmux_.reset();
  ProgramStateTest::TearDown();
}

VirtualRun TerminalTest::RunVirtually(const std::string& keys) {
  testing_support::ResetPlatformState();
  WriteFile(dir_.File("scen.ini"), Scenario);
  VirtualRun run;
  testing_support::TheConsole().UseDisplay(std::make_unique<Recorder>(keys, run.Before));
  {
    // The block ends the run's lifetime before the final screen and the file are read.
    driver::Run sequence{testing_support::TheConsole(), testing_support::TheSystem()};
    run.ExitCode = testing_support::RunWholeSequence(sequence, {dir_.File("scen.ini")}).ExitCode;
  }
  run.Final = TheConsole().State();
  run.Rewritten = ReadFile(dir_.File("scen.ini"));
  // The recorder refers to run.Before, so it has to be replaced before `run` is handed to the
  // caller.
  testing_support::TheConsole().UseDisplay(platform::MakeScriptedDisplay(""));
  testing_support::ResetPlatformState();
  return run;
}

void TerminalTest::Start(const Launch& launch) {
  StartProgram(launch, "'" FORTIX_BINARY "'", false);
}

void TerminalTest::StartProgram(const Launch& launch, const std::string& program, bool ownJob) {
  // The old pane goes first, so that its script cannot write into the folder while it is emptied.
  // Emptying matters: a leftover rc would make ExitCode return the previous run's result at once.
  tmux_.reset();
  for (const std::string& name : run_.List()) {
    std::string path = run_.File(name);
    if (::unlink(path.c_str()) != 0) ::rmdir(path.c_str());
  }
  WriteFile(run_.File("scen.ini"), Scenario);
  // The exit code goes to rc.new and is renamed last, so once rc exists it is complete and both
  // stty files are written. launch.Environment follows the `env -u` list, so a test can set
  // NO_COLOR again after it was cleared. The launch fields are pasted in unquoted and the shell
  // splits them into words.
  std::string script = "cd '" + run_.Path() +
                       "' || exit 1\n"
                       "ulimit -c 0\n"
                       "echo $$ > shell.pid\n"
                       "stty -g > stty.before\n" + launch.Setup + "\n" +
                       std::string(ownJob ? "set -m\n" : "") +
                       "env -u NO_COLOR -u ESCDELAY -u LINES -u COLUMNS LC_ALL=" + launch.Locale +
                       " TERM=" + launch.Term + " " + launch.Environment + " " + program + " " +
                       launch.Arguments + " " + launch.Redirect +
                       "\n"
                       "echo $? > rc.new\n"
                       "stty -g > stty.after\n"
                       "stty -a > stty.all\n"
                       "mv rc.new rc\n";
  WriteFile(run_.File("run.sh"), script);
  tmux_ = std::make_unique<testing_support::TmuxSession>(run_.Path(), launch.Columns, launch.Lines,
                                                         "sh '" + run_.File("run.sh") + "'");
}

void TerminalTest::WaitForScreen(const std::vector<std::string>& want, const char* what) {
  std::vector<std::string> got;
  // `got` keeps the last screen polled, which the failure message prints beside the wanted one.
  bool same = WaitUntil([&] { return (got = tmux_->Rows()) == want; });
  EXPECT_TRUE(same) << what << "\nwant:\n" << Joined(want) << "got:\n" << Joined(got);
}

void TerminalTest::WaitForText(const std::string& text) {
  std::vector<std::string> got;
  EXPECT_TRUE(WaitUntil([&] { return Contains(got = tmux_->Rows(), text); }))
      << "no \"" << text << "\" on\n"
      << Joined(got);
}

int TerminalTest::ExitCode() {
  EXPECT_TRUE(WaitUntil([&] { return Exists(run_.File("rc")); })) << "Fortix did not end";
  // The "0" in front lets stoi cope with empty text: "255\n" becomes "0255", read in decimal as
  // 255, and nothing at all becomes 0.
  return std::stoi(std::string("0").append(ReadFile(run_.File("rc"))));
}

const ConsoleState& VirtualRun::Screen(std::size_t n) const {
  if (n >= Before.size())
    throw std::out_of_range("the virtual run read " + std::to_string(Before.size()) +
                            " key codes; screen " + std::to_string(n) + " was asked for");
  return Before[n];
}

// The one child of the pane's shell.
pid_t TerminalTest::FortixPid() {
  pid_t pid = 0;
  if (!tmux_) return pid;  // no pane, no Fortix
  // The shell also has stty as a child for a moment before Fortix, so call this only once Fortix
  // has shown something. `env` replaces itself with the program, which makes the child's pid
  // Fortix's own. Until shell.pid is written the path does not open, and the next poll tries
  // again.
  WaitUntil([&] {
    std::string shell = ReadFile(run_.File("shell.pid"));
    while (!shell.empty() && shell.back() == '\n') shell.pop_back();
    std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
    return static_cast<bool>(children >> pid);
  });
  return pid;
}

void TerminalTest::SignalFortix(int signal) {
  const pid_t pid = FortixPid();
  if (pid <= 0) {
    ADD_FAILURE() << "no Fortix process to send signal " << signal << " to";
    return;
  }
  ::kill(pid, signal);
}

void TerminalTest::ExpectTerminalRestored() {
  EXPECT_EQ(ReadFile(run_.File("stty.after")), ReadFile(run_.File("stty.before")));
  std::string all = ReadFile(run_.File("stty.all"));
  // The leading space keeps "-icanon" from matching here.
  EXPECT_NE(all.find(" icanon"), std::string::npos) << all;
  EXPECT_EQ(all.find("-icanon"), std::string::npos) << all;
  // The trailing space keeps "-echo" apart from longer names such as "-echok" or "-echonl", which
  // may well be off.
  EXPECT_EQ(all.find("-echo "), std::string::npos) << all;
  EXPECT_EQ(tmux_->Format("#{alternate_on}"), "0") << "back on the normal screen";
  EXPECT_EQ(tmux_->Format("#{cursor_flag}"), "1") << "the cursor is visible";
  EXPECT_EQ(tmux_->Format("#{keypad_cursor_flag}"), "0") << "cursor keys in normal mode";
  // These names are allowed, not required: scen.bak, for instance, is absent after Esc.
  const std::set<std::string> ours = {"run.sh",      "tmux.conf",  "tmux.socket", "tmux.tether",
                                      "shell.pid",   "stty.before", "stty.after", "stty.all",
                                      "rc",          "scen.ini",    "scen.bak"};
  for (const std::string& name : run_.List())
    EXPECT_TRUE(ours.count(name)) << "left behind: " << name;
}

}  // namespace terminal_testing
