// Ctrl-Break on Windows: the console's Ctrl-C and Ctrl-Break events, which its control handler
// gets on a thread of its own. A key read that waits for a pipe is woken, so that the break is
// seen there too.
#include <windows.h>

#include "platform/keyboard.h"

namespace platform {
namespace {

HANDLE mainThread = nullptr;
bool installed = false;

BOOL WINAPI OnControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  RequestBreak();
  if (mainThread != nullptr) CancelSynchronousIo(mainThread);
  return TRUE;
}

}  // namespace

const char* const BreakKeyName = "Ctrl-Break";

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
