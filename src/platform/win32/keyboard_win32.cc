// Ctrl-Break on Windows: the console's Ctrl-C and Ctrl-Break events, which its control handler
// gets on a thread of its own. A key wait on the console waits on the break event too; a key
// read from a pipe is cancelled, so that the break is seen there as well.
#include <windows.h>

#include <atomic>

#include "platform/console/keyboard.h"
#include "platform/win32/break_wait_win32.h"
#include "platform/win32/handler_state_win32.h"

namespace platform {
namespace {

Win32HandlerState& win32 = win32HandlerState;

// How long the handler keeps cancelling a read that does not end.
constexpr int kCancelTries = 2000;  // of 1 ms

BOOL WINAPI OnControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  RaiseBreakFromConsole();
  return TRUE;
}

}  // namespace

const char BreakKeyName[] = "Ctrl-Break";

HANDLE BreakEvent() { return win32.BreakEvent; }

void RaiseBreakFromConsole() {
  RequestBreak();
  ::SetEvent(win32.BreakEvent);
  // CancelSynchronousIo cancels only a read already under way: one that the program's thread
  // is about to start would wait on. The reader marks its read before it looks for a break, so
  // either it sees this request or this sees its read, and cancels until the read has ended.
  for (int tries = 0; win32.Reading.load() && tries < kCancelTries; ++tries) {
    if (win32.MainThread != nullptr) ::CancelSynchronousIo(win32.MainThread);
    ::Sleep(1);
  }
}

BOOL ReadBreakably(HANDLE input, void* buffer, DWORD size, DWORD* got) {
  *got = 0;
  win32.Reading.store(true);
  if (BreakRequested()) {
    win32.Reading.store(false);
    ::SetLastError(ERROR_OPERATION_ABORTED);
    return FALSE;
  }
  const BOOL ok = ::ReadFile(input, buffer, size, got, nullptr);
  const DWORD error = ::GetLastError();
  win32.Reading.store(false);
  ::SetLastError(error);
  return ok;
}

void InstallBreakHandler() {
  if (win32.BreakInstalled) return;
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &win32.MainThread,
                  0, FALSE, DUPLICATE_SAME_ACCESS);
  SetConsoleCtrlHandler(OnControl, TRUE);
  win32.BreakInstalled = true;
}

void RemoveBreakHandler() {
  if (!win32.BreakInstalled) return;
  SetConsoleCtrlHandler(OnControl, FALSE);
  if (win32.MainThread != nullptr) CloseHandle(win32.MainThread);
  win32.MainThread = nullptr;
  win32.BreakInstalled = false;
}

}  // namespace platform
