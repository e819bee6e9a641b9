// The program entry on Windows: the command line in UTF-16, so that any file name reaches the
// program whole, whatever the code page.
#include <string>
#include <vector>

#include "driver/report_words.h"
#include "driver/run.h"
#include "platform/console/console_wait.h"
#include "platform/console/utf16.h"
#include "platform/files/sys.h"
#include "platform/run_guard.h"

int wmain(int argc, wchar_t** argv) {
  driver::UseReportWords();
  platform::ReserveReportRoom();
  // Found out first, while the process that started Fortix is surely still there.
  const bool wait = platform::ShouldWaitBeforeClosing(platform::GatherConsoleFacts());
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(platform::Utf8FromWide(argv[i]));
  platform::sys::RealSystem system;
  const int exitCode = driver::RunProgram(arguments, system);
  if (wait) platform::WaitBeforeClosing();
  return exitCode;
}
