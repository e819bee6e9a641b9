#include <windows.h>

#include <tlhelp32.h>

#include <vector>

#include "platform/console/console_wait.h"
#include "platform/console/utf16.h"

namespace platform {
namespace {

bool IsConsole(DWORD stream) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(stream), &mode) != 0;
}

}  // namespace

ConsoleFacts GatherConsoleFacts() {
  ConsoleFacts facts;
  facts.StreamsAreConsole = IsConsole(STD_INPUT_HANDLE) && IsConsole(STD_OUTPUT_HANDLE);
  std::vector<DWORD> ids(16);
  facts.ConsoleProcesses = static_cast<int>(
      GetConsoleProcessList(ids.data(), static_cast<DWORD>(ids.size())));
  // The parent: the snapshot's entry for this process names it, and the parent counts as found
  // only while an entry of its own is there (a number can outlive its process).
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return facts;
  std::vector<PROCESSENTRY32W> entries;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
    entries.push_back(entry);
  CloseHandle(snapshot);
  const DWORD self = GetCurrentProcessId();
  DWORD parent = 0;
  for (const auto& e : entries)
    if (e.th32ProcessID == self) parent = e.th32ParentProcessID;
  for (const auto& e : entries) {
    if (parent != 0 && e.th32ProcessID == parent) {
      facts.ParentFound = true;
      facts.ParentName = Utf8FromWide(e.szExeFile);
    }
  }
  return facts;
}

void WaitBeforeClosing() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  const wchar_t text[] = L"\r\nPress any key to close this window";
  DWORD written = 0;
  WriteConsoleW(out, text, static_cast<DWORD>(sizeof text / sizeof text[0] - 1), &written,
                nullptr);
  // A key pressed before the text was shown does not count.
  FlushConsoleInputBuffer(in);
  for (;;) {
    INPUT_RECORD record;
    DWORD read = 0;
    if (!ReadConsoleInputW(in, &record, 1, &read) || read == 0) return;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
  }
}

}  // namespace platform
