// The crash path on Windows, in a child process of its own (a death test): whatever ends the
// run abruptly removes the unfinished rewrite, puts the scenario and an older backup back, puts
// the console back and says where the scenario is.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/console/utf16.h"
#include "platform/fatal_signals.h"
#include "platform/files/temp_files.h"
#include "platform/run_end.h"
#include "platform/win32/console_restore_win32.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

fs::path restoredMark;
void MarkConsoleRestored() { std::ofstream(restoredMark) << "restored"; }

class WindowsCrash : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child of a death test runs the test again: it finds the parent's folder by name.
    if (std::getenv("FORTIX_CRASH_TEST_DIR") == nullptr) {
      const fs::path mine =
          fs::temp_directory_path() / ("fortix-crash-" + std::to_string(GetCurrentProcessId()));
      _wputenv_s(L"FORTIX_CRASH_TEST_DIR", mine.wstring().c_str());
    }
    dir_ = _wgetenv(L"FORTIX_CRASH_TEST_DIR");
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    restoredMark = dir_ / "restored";
    std::ofstream(dir_ / "scen.bak") << "the scenario\r\n";
    std::ofstream(dir_ / "scen.bak.fortix-older") << "an older backup\r\n";
    std::ofstream(dir_ / "temp") << "half a rewrite";
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Name(const char* name) const { return Utf8FromWide((dir_ / name).wstring()); }

  // In the child: the run as it stands in the list, with a rewrite begun, then `crash`.
  template <typename Crash>
  void CrashMidRun(Crash crash) {
    SetScenarioNames(Name("scen.ini"), Name("scen.bak"), Name("scen.bak.fortix-older"));
    SetScenarioPlace(ScenarioPlace::InBackup);
    SetOlderBackupAside(true);
    if (RegisterTemp(Name("temp")) != 0) std::_Exit(90);
    SetConsoleRestore(MarkConsoleRestored);
    InstallFatalSignalHandlers();
    crash();
  }

  fs::path dir_;
};

TEST_F(WindowsCrash, AbortAndTerminateTakeTheCrashPath) {
  struct Case {
    const char* name;
    void (*crash)();
    const char* report;
  };
  const Case cases[] = {
      {"abort", [] { std::abort(); },
       "Fortix: crashed .abort.\\.\\s+Your scenario .* is back under its own name"},
      {"terminate", [] { std::terminate(); },
       "Fortix: crashed .std::terminate.\\.\\s+Your scenario .* is back under its own name"},
      // A helper thread's exception that nothing catches.
      {"uncaught", [] { std::thread([] { throw 1; }).join(); },
       "Fortix: crashed .std::terminate.\\.\\s+Your scenario .* is back under its own name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    EXPECT_EXIT(CrashMidRun(c.crash), ::testing::ExitedWithCode(3), c.report);
    EXPECT_FALSE(fs::exists(dir_ / "temp")) << "the unfinished rewrite is removed";
    EXPECT_TRUE(fs::exists(restoredMark)) << "the console is put back";
    EXPECT_TRUE(fs::exists(dir_ / "scen.ini")) << "the scenario is back under its own name";
    EXPECT_TRUE(fs::exists(dir_ / "scen.bak")) << "and the older backup under the backup's";
    EXPECT_FALSE(fs::exists(dir_ / "scen.bak.fortix-older"));
  }
}

}  // namespace
}  // namespace platform
