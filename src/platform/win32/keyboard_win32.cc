// Ctrl-Break on Windows: the console's Ctrl-C and Ctrl-Break events, which its control handler
// gets on a thread of its own. A key wait on the console waits on the break event too; a key
// read from a pipe is cancelled, so that the break is seen there as well.
#include <windows.h>

#include <atomic>

#include "platform/console/keyboard.h"
#include "platform/win32/break_wait_win32.h"

namespace platform {
namespace {

HANDLE mainThread = nullptr;
bool installed = false;
// Auto-reset: a wait that it wakes consumes it, and finds the break request itself.
HANDLE breakEvent = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
// True while the program's thread may be inside ReadBreakably's ReadFile.
std::atomic<bool> reading{false};

// How long the handler keeps cancelling a read that does not end.
constexpr int kCancelTries = 2000;  // of 1 ms

BOOL WINAPI OnControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  RaiseBreakFromConsole();
  return TRUE;
}

}  // namespace

const char BreakKeyName[] = "Ctrl-Break";

HANDLE BreakEvent() { return breakEvent; }

void RaiseBreakFromConsole() {
  RequestBreak();
  ::SetEvent(breakEvent);
  // CancelSynchronousIo cancels only a read already under way: one that the program's thread
  // is about to start would wait on. The reader marks its read before it looks for a break, so
  // either it sees this request or this sees its read, and cancels until the read has ended.
  for (int tries = 0; reading.load() && tries < kCancelTries; ++tries) {
    if (mainThread != nullptr) ::CancelSynchronousIo(mainThread);
    ::Sleep(1);
  }
}

BOOL ReadBreakably(HANDLE input, void* buffer, DWORD size, DWORD* got) {
  *got = 0;
  reading.store(true);
  if (BreakRequested()) {
    reading.store(false);
    ::SetLastError(ERROR_OPERATION_ABORTED);
    return FALSE;
  }
  const BOOL ok = ::ReadFile(input, buffer, size, got, nullptr);
  const DWORD error = ::GetLastError();
  reading.store(false);
  ::SetLastError(error);
  return ok;
}

void InstallBreakHandler() {
  if (installed) return;
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &mainThread, 0,
                  FALSE, DUPLICATE_SAME_ACCESS);
  SetConsoleCtrlHandler(OnControl, TRUE);
  installed = true;
}

void RemoveBreakHandler() {
  if (!installed) return;
  SetConsoleCtrlHandler(OnControl, FALSE);
  if (mainThread != nullptr) CloseHandle(mainThread);
  mainThread = nullptr;
  installed = false;
}

}  // namespace platform
