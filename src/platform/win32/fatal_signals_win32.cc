// What ends a run from outside on Windows: the console closing, the user logging off, the
// system shutting down (the console's control events, on a thread of their own) and a crash
// (an unhandled exception, abort() or std::terminate). Each removes an unfinished rewrite, puts
// the scenario and an older backup back where nothing else stands in their way, puts the
// console back, says where the files are, and ends the process.
#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>

#include "platform/fatal_signals.h"
#include "platform/files/write_all.h"
#include "platform/run_end.h"
#include "platform/run_guard.h"
#include "platform/win32/console_restore_win32.h"
#include "platform/win32/handler_state_win32.h"

namespace platform {
namespace {

Win32HandlerState& win32 = win32HandlerState;

// The exit code of a run ended so, as a shell shows a POSIX run ended by SIGHUP.
constexpr UINT HungUp = 128 + 1;
// abort()'s own exit code in the C run-time.
constexpr UINT Aborted = 3;

void SayAndEnd(const char* message, UINT exitCode) {
  SettleRunFilesFromSignal();
  if (void (*restore)() = win32.ConsoleRestore.exchange(nullptr)) restore();
  WriteAllFromSignal(StandardError(), message, std::strlen(message));
  WriteWhereaboutsFromSignal(StandardError());
  // Not ExitProcess: the program's own thread is still running, and nothing of it may run
  // its clean-up beside this one.
  TerminateProcess(GetCurrentProcess(), exitCode);
}

BOOL WINAPI OnControl(DWORD event) {
  if (event != CTRL_CLOSE_EVENT && event != CTRL_LOGOFF_EVENT && event != CTRL_SHUTDOWN_EVENT)
    return FALSE;
  std::lock_guard<std::recursive_mutex> wait(win32.Moving);
  SayAndEnd(FatalSignalMessage(static_cast<int>(event)), HungUp);
  return TRUE;
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS* exception) {
  char message[64];
  const DWORD code = exception->ExceptionRecord->ExceptionCode;
  std::snprintf(message, sizeof message, "Fortix: crashed (exception 0x%08lX).\n",
                static_cast<unsigned long>(code));
  SayAndEnd(message, code);
  return EXCEPTION_EXECUTE_HANDLER;
}

// The C run-time's abort() raises SIGABRT and then ends the process itself, and std::terminate
// ends in abort(): neither reaches the exception filter, so both are caught on their own way.
void OnAbort(int) { SayAndEnd("Fortix: crashed (abort).\n", Aborted); }

void OnTerminate() {
  SayAndEnd("Fortix: crashed (std::terminate).\n", Aborted);
  std::_Exit(Aborted);  // not reached: a terminate handler must not return
}

}  // namespace

const char* FatalSignalMessage(int event) {
  switch (event) {
    case CTRL_CLOSE_EVENT: return "Fortix: stopped (the console was closed).\n";
    case CTRL_LOGOFF_EVENT: return "Fortix: stopped (the user logged off).\n";
    case CTRL_SHUTDOWN_EVENT: return "Fortix: stopped (the system is shutting down).\n";
  }
  return "Fortix: stopped.\n";
}

void InstallFatalSignalHandlers() {
  if (win32.FatalInstalled) return;
  SetConsoleCtrlHandler(OnControl, TRUE);
  win32.PreviousFilter = SetUnhandledExceptionFilter(OnCrash);
  win32.PreviousAbort = std::signal(SIGABRT, OnAbort);
  win32.PreviousTerminate = std::set_terminate(OnTerminate);
  win32.FatalInstalled = true;
}

void RemoveFatalSignalHandlers() {
  if (!win32.FatalInstalled) return;
  SetConsoleCtrlHandler(OnControl, FALSE);
  SetUnhandledExceptionFilter(win32.PreviousFilter);
  std::signal(SIGABRT, win32.PreviousAbort == SIG_ERR ? SIG_DFL : win32.PreviousAbort);
  std::set_terminate(win32.PreviousTerminate);
  win32.FatalInstalled = false;
}

// Nothing here costs a call per signal: the handlers simply go.
void StandDownFatalSignalHandlers() { RemoveFatalSignalHandlers(); }

void HangUp() {
  std::lock_guard<std::recursive_mutex> wait(win32.Moving);
  SayAndEnd(FatalSignalMessage(CTRL_CLOSE_EVENT), HungUp);
}

void EndAsAHandlerDoes(const char* message, int exitCode) {
  std::lock_guard<std::recursive_mutex> wait(win32.Moving);
  SayAndEnd(message, static_cast<UINT>(exitCode));
  std::_Exit(exitCode);  // not reached
}

void SetConsoleRestore(void (*restore)()) { win32.ConsoleRestore.store(restore); }
void ClearConsoleRestore() { win32.ConsoleRestore.store(nullptr); }

HoldSignals::HoldSignals() { win32.Moving.lock(); }
HoldSignals::~HoldSignals() { win32.Moving.unlock(); }

}  // namespace platform
