// Every file system call of a whole run, made to fail in turn, in-process through the syscall
// seam: whatever fails, the scenario as it was is under its own name or the backup name, a file
// under its own name is the old scenario or the complete new one, no temporary stays behind, and
// the report says what failed and, truthfully, where the scenario is.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "driver/run.h"
#include "platform/console/display.h"
#include "platform/console/transcript.h"
#include "platform/files/lock_file.h"
#include "platform/files/sys.h"
#include "platform/files/temp_files.h"
#include "platform/files/text_file.h"
#include "platform/run_end.h"
#include "scenario/file_roles.h"
#include "test_support.h"

using testing_support::TheConsole;

namespace {

using testing_support::Call;
using testing_support::FaultPlan;
using testing_support::LoggedCall;
using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::WriteFile;

const std::string SmallScenario =
    "; made by hand\r\n[Basic]\r\nPlayer=Blue\r\n\r\n[Structures]\r\n0=Blue,FACT,256,100\r\n"
    "1=Red,GUN,256,65\r\n2=Green,SAM,256,4000\r\n\r\n[Base]\r\n000=GUN,16777472\r\nCount=1\r\n\r\n"
    "[Waypoints]\r\n0=1000\r\n";
const std::string OlderBackup = "an older backup\r\n";

// Larger than both the input window and the output buffer, so that reads and writes come
// several to a pass and the output is also written out before the file is closed.
std::string LargeScenario() {
  std::string padding = "[Padding]\r\n";
  const std::string value(100, 'v');
  for (int i = 0; padding.size() <= platform::TextOutputBufferSize + 4096; ++i)
    padding += "Line" + std::to_string(i) + "=" + value + "\r\n";
  std::string text = SmallScenario;
  text.insert(text.find("[Structures]"), padding);
  return text;
}

// The errno a real failure of that kind would most likely give.
int ErrnoFor(Call kind) {
  switch (kind) {
    case Call::OpenRead: return EACCES;
    case Call::OpenWrite: return ENOSPC;
    case Call::Read: return EIO;
    case Call::Seek: return EIO;
    case Call::Write: return ENOSPC;
    case Call::Flush: return EIO;
    case Call::Close: return EIO;
    case Call::Rename: return EACCES;
    case Call::Delete: return EPERM;
    case Call::Stat: return EIO;
    case Call::Chmod: return EPERM;
    case Call::OpenDir: return EIO;  // EACCES there is taken as "cannot sync", by design
    case Call::Lock: return ENOLCK;
    case Call::Any: break;
  }
  return EIO;
}

const char* KindName(Call kind) {
  switch (kind) {
    case Call::OpenRead: return "open read";
    case Call::OpenWrite: return "open write";
    case Call::Read: return "read";
    case Call::Seek: return "seek";
    case Call::Write: return "write";
    case Call::Flush: return "flush";
    case Call::Close: return "close";
    case Call::Rename: return "rename";
    case Call::Delete: return "delete";
    case Call::Stat: return "stat";
    case Call::Chmod: return "chmod";
    case Call::OpenDir: return "open folder";
    case Call::Lock: return "lock";
    case Call::Any: break;
  }
  return "any";
}

// What the report may say was being done when a call of that kind failed.
std::set<std::string> VerbsFor(Call kind) {
  switch (kind) {
    case Call::OpenRead: return {"opening"};
    case Call::OpenWrite: return {"creating"};
    case Call::Read: return {"reading"};
    case Call::Seek: return {"reading", "opening"};  // a held file is opened by a seek to 0
    case Call::Write: return {"writing"};
    case Call::Flush: return {"flushing"};
    case Call::Close: return {"closing"};
    case Call::Rename: return {"renaming"};
    // Where a rename is a link and the old name's removal, that removal fails as the rename.
    case Call::Delete:
      return FORTIX_PORTABLE_POSIX ? std::set<std::string>{"deleting", "renaming"}
                                   : std::set<std::string>{"deleting"};
    // A lookup, an opened input, its mode, the older backup about to go, the check that the
    // backup is still as it was read.
    case Call::Stat: return {"opening", "creating", "deleting", "reading"};
    case Call::Chmod: return {"creating"};
    case Call::OpenDir: return {"flushing"};
    case Call::Lock: return {};
    case Call::Any: break;
  }
  return {};
}

struct Outcome {
  int ExitCode = -1;
  std::string Report;
  std::string Transcript;
  std::vector<LoggedCall> Calls;
};

// The start of a file's bytes, for messages about files of a megabyte.
std::string Brief(const std::string& bytes) {
  return bytes.size() <= 600
             ? bytes
             : bytes.substr(0, 600) + "... (" + std::to_string(bytes.size()) + " bytes)";
}

class FaultSweep : public testing_support::ProgramStateTest {
 protected:
  std::string Scenario;  // the bytes each run starts from
  bool LocksRefused = false;  // flock refused: the run holds the scenario by a lock file

  std::string Lock() const { return dir_.File("scen.lock"); }

  std::string Ini() const { return dir_.File("scen.ini"); }
  std::string Bak() const { return dir_.File("scen.bak"); }
  std::string Older() const { return dir_.File("scen.bak.fortix-older"); }

  void PrepareFolder() {
    for (const auto& name : dir_.List()) ::unlink(dir_.File(name).c_str());
    WriteFile(Ini(), Scenario);
    ::chmod(Ini().c_str(), 0640);  // so the rewrite has a mode to keep
    WriteFile(Bak(), OlderBackup);
  }

  // One whole run with the keys, as the program makes it.
  Outcome Run(const std::string& keys, const FaultPlan* plan) {
    PrepareFolder();
    testing_support::ResetPlatformState();
    testing_support::TheConsole().UseDisplay(platform::MakeScriptedDisplay(keys));
    Outcome outcome;
    testing_support::TheSystem().SetCallLog(&outcome.Calls);
    if (plan != nullptr) testing_support::TheSystem().SetFaultPlan(*plan);
    testing_support::TheSystem().RefuseLocks(LocksRefused);
    driver::Run run{testing_support::TheConsole(), testing_support::TheSystem()};
    // The end as the program makes it: the files settled with the fault still in force.
    const testing_support::SequenceEnd end = testing_support::RunWholeSequence(run, {Ini()});
    outcome.ExitCode = end.ExitCode;
    outcome.Report = end.Report;
    testing_support::TheSystem().ClearFaultPlan();
    testing_support::TheSystem().SetCallLog(nullptr);
    outcome.Transcript = TheConsole().TranscriptSinceClear();
    // A run cut short leaves its files open; the real process would exit here.
    run.Scenario.Backup.TryClose();
    run.Scenario.Backup.Release();
    run.Scenario.Output.Discard();
    return outcome;
  }

  // Calls whose failure is an answer rather than an error: the probes of FileExists (open, fstat,
  // close with nothing read), the lock (a file system without locks is used as before there
  // were locks), and the close of every file but the new scenario's: the held files, the
  // folder opened only to sync it and the lock file lose nothing when their close fails.
  static std::vector<bool> Probes(const std::vector<LoggedCall>& calls) {
    std::vector<bool> probe(calls.size(), false);
    std::set<std::string> written;  // the handles of the new scenario's temporaries
    for (std::size_t i = 0; i < calls.size(); ++i) {
      const LoggedCall& c = calls[i];
      if (c.Kind == Call::OpenRead && i + 2 < calls.size() && calls[i + 1].Kind == Call::Stat &&
          calls[i + 2].Kind == Call::Close)
        probe[i] = probe[i + 1] = probe[i + 2] = true;
      if (c.Kind == Call::Lock) probe[i] = true;
      const bool lockFile = i > 0 && calls[i - 1].Kind == Call::OpenWrite &&
                            calls[i - 1].Target.ends_with(".lock");
      if (c.Kind == Call::Write && !lockFile) written.insert(c.Target);
      // A handle's number is taken again once it is closed.
      if (c.Kind == Call::Close && written.erase(c.Target) == 0) probe[i] = true;
    }
    return probe;
  }

  // Where the report's lines say the scenario and the older backup are, checked against the
  // disk: `where` is what follows the report's first line, its line ends included.
  void CheckWhereabouts(std::string where, const std::string& newScenario) {
    const bool hasIni = Exists(Ini()), hasBak = Exists(Bak()), hasOlder = Exists(Older());
    const std::string ini = hasIni ? ReadFile(Ini()) : "";
    const std::string bak = hasBak ? ReadFile(Bak()) : "";
    ASSERT_FALSE(where.empty()) << "the report does not say where the scenario is";
    ASSERT_EQ(where.back(), '\n');
    where.pop_back();
    const std::size_t second = where.find('\n');
    const std::string olderLine = second == std::string::npos ? "" : where.substr(second + 1);
    where = where.substr(0, second);
    bool rewritten = false;
    if (where == "Your scenario " + Ini() + " has not been changed.") {
      EXPECT_TRUE(ini == Scenario) << "ini: " << Brief(ini) << "\n" << where;
    } else if (where == "Your scenario is safe as " + Bak() + "; rename it to " + Ini() +
                            " to use it again.") {
      EXPECT_TRUE(bak == Scenario) << "bak: " << Brief(bak) << "\n" << where;
      EXPECT_FALSE(hasIni) << where << "\nbut scen.ini exists and holds: " << Brief(ini);
    } else if (where == "Your scenario " + Ini() + " is back under its own name, unchanged.") {
      EXPECT_TRUE(ini == Scenario) << "ini: " << Brief(ini) << "\n" << where;
    } else if (where ==
               "The new scenario is " + Ini() + "; the old one is kept as " + Bak() + ".") {
      rewritten = true;
      EXPECT_TRUE(ini == newScenario) << "ini: " << Brief(ini) << "\n" << where;
      EXPECT_TRUE(bak == Scenario) << "bak: " << Brief(bak) << "\n" << where;
    } else {
      ADD_FAILURE() << "unknown whereabouts: " << where;
    }
    if (olderLine.empty()) {
      // No line for it: it is back under the backup name, or gone with the rewrite.
      EXPECT_FALSE(hasOlder) << "the older backup waits aside, and the report does not say so";
      if (!rewritten) {
        EXPECT_TRUE(bak == OlderBackup) << "bak: " << Brief(bak);
      }
      return;
    }
    EXPECT_TRUE(hasOlder && ReadFile(Older()) == OlderBackup) << olderLine;
    const std::string kept = "Your older backup is kept as " + Older() + "; rename it back to " +
                             Bak();
    if (rewritten) {
      EXPECT_EQ(olderLine, "The backup from before this run is still there as " + Older() +
                               "; delete it if you no longer need it.");
    } else if (hasBak) {
      EXPECT_EQ(olderLine, kept + (bak == Scenario ? " once that name is free." : "."));
    } else {
      EXPECT_EQ(olderLine, kept + ".");
    }
  }

  // The promise and the truth of the report, for a run whose call `failed` (its kind given)
  // was made to fail. `tempMayStay` when deletes kept failing too, `lockMayStay` when the lock
  // file's delete failed.
  void Check(const Outcome& o, Call failed, int err, bool probe, bool tempMayStay,
             bool lockMayStay, const std::string& newScenario) {
    const bool hasIni = Exists(Ini()), hasBak = Exists(Bak()), hasOlder = Exists(Older());
    const std::string ini = hasIni ? ReadFile(Ini()) : "";
    const std::string bak = hasBak ? ReadFile(Bak()) : "";
    const std::string older = hasOlder ? ReadFile(Older()) : "";
    EXPECT_TRUE((hasIni && ini == Scenario) || (hasBak && bak == Scenario))
        << "the scenario as it was is lost";
    // Gone only with a rewrite in place, which makes the backup one generation again.
    EXPECT_TRUE((hasBak && bak == OlderBackup) || (hasOlder && older == OlderBackup) ||
                (ini == newScenario && bak == Scenario))
        << "the older backup is lost";
    EXPECT_TRUE(!hasIni || ini == Scenario || ini == newScenario)
        << "scen.ini holds: " << Brief(ini);
    EXPECT_TRUE(!hasBak || bak == Scenario || bak == OlderBackup)
        << "scen.bak holds: " << Brief(bak);
    for (const auto& name : dir_.List()) {
      if (name == "scen.ini" || name == "scen.bak" || name == "scen.bak.fortix-older") continue;
      if (name == "scen.lock") {
        EXPECT_TRUE(lockMayStay) << "the lock file stays";
        continue;
      }
      EXPECT_TRUE(tempMayStay && name.rfind(".scen.ini.fortix-", 0) == 0) << "stray " << name;
    }

    if (o.Report.empty()) {
      // Taken as an answer: the run ended as one without the fault could.
      EXPECT_TRUE(probe) << "a failure passed without a report";
      EXPECT_FALSE(hasOlder) << "the older backup waits aside, and nothing says so";
      if (o.ExitCode == 0) {
        EXPECT_TRUE(ini == newScenario) << "ini: " << Brief(ini);
        EXPECT_TRUE(bak == Scenario) << "bak: " << Brief(bak);
      } else {
        EXPECT_EQ(o.ExitCode, 1);
        EXPECT_TRUE(ini == Scenario) << "ini: " << Brief(ini);
        // Whatever the end without a new scenario, the older backup is as it was.
        EXPECT_TRUE(bak == OlderBackup) << "bak: " << Brief(bak);
      }
      return;
    }

    const std::string head = "Fortix: run-time error ";
    ASSERT_EQ(o.Report.rfind(head, 0), 0u) << o.Report;
    EXPECT_EQ(o.ExitCode, std::atoi(o.Report.c_str() + head.size())) << o.Report;
    EXPECT_GT(o.ExitCode, 1);
    EXPECT_NE(o.ExitCode, 255);
    const std::string first = o.Report.substr(0, o.Report.find('\n'));
    if (!probe) {
      bool named = false;
      for (const auto& verb : VerbsFor(failed))
        for (const auto& file : {Ini(), Bak(), Lock(), Older()})
          named = named || first.find(" while " + verb + " " + file + ":") != std::string::npos;
      EXPECT_TRUE(named) << "the report does not name the failed " << KindName(failed) << ": "
                         << first;
      EXPECT_NE(first.find(std::strerror(err)), std::string::npos) << first;
    }
    CheckWhereabouts(o.Report.substr(o.Report.find('\n') + 1), newScenario);
  }
};

TEST_F(FaultSweep, EveryFileOperationOfARunFailsInTurn) {
  struct Script {
    const char* Name;
    std::string Keys;
  };
  // Down, Space (the second enemy structure joins the one already in [Base]), then the way out.
  const std::string enter("\0P \r", 4), esc("\0P \x1b", 4);
  const Script scripts[] = {{"Enter", enter}, {"Esc", esc}};
  struct Text {
    const char* Name;
    std::string Bytes;
    bool LocksRefused;
  };
  const Text texts[] = {{"small", SmallScenario, false},
                        {"large", LargeScenario(), false},
                        {"small, held by a lock file,", SmallScenario, true}};

  std::set<Call> kindsFailed;
  std::map<std::string, int> outcomes;
  std::map<std::string, long> pointsOf;
  long points = 0, runs = 0, failedRuns = 0;
  for (const Text& text : texts) {
    Scenario = text.Bytes;
    LocksRefused = text.LocksRefused;
    const Outcome accepted = Run(enter, nullptr);
    ASSERT_EQ(accepted.ExitCode, 0) << accepted.Report;
    const std::string newScenario = ReadFile(Ini());
    ASSERT_NE(newScenario.find("[Base]\r\n001=GUN,16777472\r\n000=SAM,1040195584\r\nCount=2\r\n"),
              std::string::npos)
        << Brief(newScenario);

    for (const Script& script : scripts) {
      const Outcome clean = Run(script.Keys, nullptr);
      ASSERT_EQ(clean.ExitCode, script.Keys.back() == '\r' ? 0 : 1) << clean.Report;
      const std::vector<bool> probe = Probes(clean.Calls);
      std::map<Call, long> seenOfKind;
      pointsOf[std::string(text.Name) + " " + script.Name] = static_cast<long>(clean.Calls.size());
      for (std::size_t i = 0; i < clean.Calls.size() && failedRuns < 10; ++i) {
        const Call kind = clean.Calls[i].Kind;
        const long ofKind = ++seenOfKind[kind];
        const int err = ErrnoFor(kind);
        const long n = static_cast<long>(i) + 1;
        ++points;
        struct Mode {
          const char* Name;
          FaultPlan Plan;
        };
        const Mode modes[] = {
            {"fails once", {Call::Any, n, err, false}},
            {"that kind fails for good", {kind, ofKind, err, true}},
            {"everything fails for good", {Call::Any, n, err, true}},
        };
        for (const Mode& mode : modes) {
          SCOPED_TRACE(std::string(text.Name) + " scenario, " + script.Name + " run, call " +
                       std::to_string(n) + " (" + KindName(kind) + " " + clean.Calls[i].Target +
                       ") " + mode.Name);
          const Outcome o = Run(script.Keys, &mode.Plan);
          ++runs;
          // A temporary may stay only when its delete failed too.
          bool deleteFailed = false;
          if (mode.Plan.Persist)
            for (std::size_t k = i; k < o.Calls.size(); ++k)
              deleteFailed =
                  deleteFailed || (o.Calls[k].Kind == Call::Delete &&
                                   (mode.Plan.Kind == Call::Any || kind == Call::Delete));
          const bool lockMayStay =
              deleteFailed || (kind == Call::Delete && clean.Calls[i].Target == Lock());
          const bool failedBefore = HasFailure();
          Check(o, kind, err, probe[i], deleteFailed, lockMayStay, newScenario);
          if (HasFailure() && !failedBefore) ++failedRuns;
          if (!o.Report.empty()) kindsFailed.insert(kind);
          ++outcomes[o.Report.empty() ? "taken as an answer, exit " + std::to_string(o.ExitCode)
                                      : "run-time error " + std::to_string(o.ExitCode)];
        }
      }
    }
  }

  for (Call kind : {Call::Delete, Call::Rename, Call::OpenRead, Call::OpenWrite, Call::Read,
                    Call::Write, Call::Flush, Call::Close})
    EXPECT_TRUE(kindsFailed.count(kind)) << "no failing " << KindName(kind) << " was reported";

  std::cout << "[ faults   ] " << points << " fault points, each failed once, its kind for good and"
            << " everything for good: " << runs << " runs\n";
  for (const auto& [what, count] : pointsOf)
    std::cout << "[ faults   ]   " << count << " file operations in the " << what << " run\n";
  for (const auto& [what, count] : outcomes)
    std::cout << "[ faults   ]   outcome: " << count << " x " << what << "\n";
  RecordProperty("fault_points", static_cast<int>(points));
  RecordProperty("fault_runs", static_cast<int>(runs));
}

// The call after a rename's own: where the build renames by link and unlink, the unlink of the
// old name is part of the rename.
std::size_t AfterRename(const std::vector<LoggedCall>& calls, std::size_t rename) {
  std::size_t next = rename + 1;
  if (FORTIX_PORTABLE_POSIX && next < calls.size() && calls[next].Kind == Call::Delete) ++next;
  return next;
}

TEST_F(FaultSweep, TheNewFileIsOnDiskBeforeItsNameAndItsNameAfter) {
  const std::string enter("\0P \r", 4);
  for (const std::string& text : {SmallScenario, LargeScenario()}) {
    SCOPED_TRACE(text.size());
    Scenario = text;
    const Outcome o = Run(enter, nullptr);
    ASSERT_EQ(o.ExitCode, 0) << o.Report;
    const std::vector<LoggedCall>& calls = o.Calls;
    auto find = [&](std::size_t from, Call kind, const std::string& target) {
      for (std::size_t i = from; i < calls.size(); ++i)
        if (calls[i].Kind == kind && (target.empty() || calls[i].Target == target)) return i;
      return calls.size();
    };
    std::size_t create = find(0, Call::OpenWrite, "");
    if (create < calls.size() && calls[create].Target == Lock())
      create = find(create + 1, Call::OpenWrite, "");
    ASSERT_LT(create, calls.size());
    const std::string temp = calls[create].Target;
    const std::size_t firstWrite = find(create, Call::Write, "");
    ASSERT_LT(firstWrite, calls.size());
    const std::string fd = calls[firstWrite].Target;
    const std::size_t sync = find(firstWrite, Call::Flush, fd);
    const std::size_t close = find(firstWrite, Call::Close, fd);
    const std::size_t rename = find(0, Call::Rename, temp + " -> " + Ini());
    const std::size_t folder = AfterRename(calls, rename);
    ASSERT_LT(folder + 1, calls.size());
    EXPECT_EQ(find(sync, Call::Write, fd), calls.size()) << "written after its sync";
    EXPECT_LT(sync, close);
    EXPECT_LT(close, rename) << "renamed while still open";
    EXPECT_EQ(calls[folder].Kind, Call::OpenDir) << "the folder is synced right after the rename";
    EXPECT_EQ(calls[folder].Target, dir_.Path() + "/");
    EXPECT_EQ(calls[folder + 1].Kind, Call::Flush) << "the folder is opened only to be synced";
    // The large file is written in several pieces; every one of them comes before the sync.
    EXPECT_GE(std::count_if(calls.begin(), calls.end(),
                            [&](const LoggedCall& c) { return c.Kind == Call::Write; }),
              text.size() > platform::TextOutputBufferSize ? 2 : 1);
  }
}

TEST_F(FaultSweep, EveryMoveOfTheScenarioIsFlushedToItsFolder) {
  struct Case {
    const char* Name;
    std::string Bytes;
    std::string Keys;
    std::vector<std::string> Moves;  // the renames, in order
  };
  const std::string temp = dir_.File(".scen.ini.fortix-");
  // The older backup goes aside first, and back last where nothing new is placed.
  const std::string aside = Bak() + " -> " + Older(), backAside = Older() + " -> " + Bak();
  const Case cases[] = {
      {"Enter", SmallScenario, "\r", {aside, Ini() + " -> " + Bak(), temp}},
      {"Esc", SmallScenario, "\x1b",
       {aside, Ini() + " -> " + Bak(), Bak() + " -> " + Ini(), backAside}},
      {"no [Structures]", "[Basic]\r\nPlayer=Blue\r\n", "\r",
       {aside, Ini() + " -> " + Bak(), Bak() + " -> " + Ini(), backAside}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Scenario = c.Bytes;
    const Outcome o = Run(c.Keys, nullptr);
    ASSERT_EQ(o.Report, "");
    std::vector<std::string> moves;
    for (std::size_t i = 0; i < o.Calls.size(); ++i) {
      if (o.Calls[i].Kind != Call::Rename) continue;
      moves.push_back(o.Calls[i].Target.rfind(temp, 0) == 0 ? temp : o.Calls[i].Target);
      const std::size_t folder = AfterRename(o.Calls, i);
      ASSERT_LT(folder + 1, o.Calls.size()) << o.Calls[i].Target;
      EXPECT_EQ(o.Calls[folder].Kind, Call::OpenDir) << "not flushed: " << o.Calls[i].Target;
      EXPECT_EQ(o.Calls[folder].Target, dir_.Path() + "/");
      EXPECT_EQ(o.Calls[folder + 1].Kind, Call::Flush) << "not flushed: " << o.Calls[i].Target;
    }
    EXPECT_EQ(moves, c.Moves);
  }
}

TEST_F(FaultSweep, AFileMadeMeanwhileUnderTheScenariosNameIsNeverReplaced) {
  const std::string theirs = "made by another program\r\n";
  for (const std::string keys : {"\r", " \x1b"}) {
    SCOPED_TRACE(keys == "\r" ? "Enter" : "Esc");
    Scenario = SmallScenario;
    PrepareFolder();
    testing_support::ResetPlatformState();
    // Before the first key is read, while the list is shown, another program makes a file under
    // the scenario's name.
    TheConsole().UseDisplay(
        std::make_unique<testing_support::KeyedDisplay>(keys, [&](std::size_t read) {
          if (read == 0) WriteFile(Ini(), theirs);
        }));
    driver::Run run{testing_support::TheConsole(), testing_support::TheSystem()};
    const auto [exitCode, report] = testing_support::RunWholeSequence(run, {Ini()});
    EXPECT_EQ(exitCode, 5) << report;
    EXPECT_NE(report.find("run-time error 5 (file access denied) while renaming "),
              std::string::npos)
        << report;
    EXPECT_NE(report.find(std::strerror(EEXIST)), std::string::npos) << report;
    EXPECT_NE(report.find("safe as " + Bak()), std::string::npos) << report;
    // The backup's name is the scenario's now: the older backup waits where the report says.
    EXPECT_NE(report.find("\nYour older backup is kept as " + Older() + "; rename it back to " +
                          Bak() + " once that name is free.\n"),
              std::string::npos)
        << report;
    EXPECT_EQ(ReadFile(Ini()), theirs);
    EXPECT_EQ(ReadFile(Bak()), SmallScenario) << "the backup is kept";
    EXPECT_EQ(ReadFile(Older()), OlderBackup);
    EXPECT_EQ(dir_.List(),
              (std::vector<std::string>{"scen.bak", "scen.bak.fortix-older", "scen.ini"}))
        << "no temporary";
  }
}

}  // namespace
