/*
 * Prepares in static memory what a signal handler needs, so that the handler itself neither
 * allocates nor locks to put the terminal back. SetTerminalRestore fills a slot and publishes its
 * index in restoreInUse; OnFatalSignal reads that index, restores, reports and raises the signal
 * again. Installing saves the earlier actions that removal puts back.
 */
#include "platform/fatal_signals.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/run_end.h"
#include "platform/text_file.h"

namespace platform {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS,
                            SIGFPE,  SIGILL, SIGABRT, SIGSYS};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

struct sigaction previous[kSignalCount];
bool installed = false;

// Held by value, with a fixed array for the bytes, so the handler follows no pointer to memory
// that may be freed or half changed.
struct TerminalRestore {
  int ModeFd;
  termios Mode;
  int OutFd;
  char Bytes[1024];
  std::size_t Size;
};
// Two slots, so that a signal arriving while one is being filled still finds the other whole.
TerminalRestore restores[2];
volatile std::sig_atomic_t restoreInUse = -1;  // -1: nothing to restore

// A crash from a stack overflow needs a stack of its own for the handler.
alignas(16) char alternateStack[64 * 1024];

// Uses write, which a signal handler may call, where stdio is not allowed. A short write goes on
// with the rest; an error ends the attempt, as there is nowhere left to report it.
void WriteAll(int fd, const char* text, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, text, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    size -= static_cast<std::size_t>(n);
  }
}

void OnFatalSignal(int signal) {
  int savedErrno = errno;
  int slot = restoreInUse;
  if (slot >= 0) {
    const TerminalRestore& restore = restores[slot];
    ::tcsetattr(restore.ModeFd, TCSANOW, &restore.Mode);
    WriteAll(restore.OutFd, restore.Bytes, restore.Size);
    restoreInUse = -1;
  }
  AbandonTemporariesFromSignal();
  const char* message = FatalSignalMessage(signal);
  WriteAll(STDERR_FILENO, message, std::strlen(message));
  const char* where = ScenarioWhereaboutsForSignal();
  // An empty text means there is no place to report, so no blank line is written.
  if (*where != '\0') {
    WriteAll(STDERR_FILENO, where, std::strlen(where));
    WriteAll(STDERR_FILENO, "\n", 1);
  }
  // SA_RESETHAND has put the default action back; the signal is blocked until the handler
  // returns, and then ends the process with its usual status (and core dump).
  ::raise(signal);
  errno = savedErrno;
}

}  // namespace

// Returns string literals only, so the handler can call it without building text.
const char* FatalSignalMessage(int signal) {
  switch (signal) {
    case SIGTERM:
      return "Fortix: stopped by SIGTERM.\n";
    case SIGHUP:
      return "Fortix: stopped by SIGHUP (the terminal went away).\n";
    case SIGQUIT:
      return "Fortix: stopped by SIGQUIT.\n";
    case SIGSEGV:
      return "Fortix: crashed (SIGSEGV).\n";
    case SIGBUS:
      return "Fortix: crashed (SIGBUS).\n";
    case SIGFPE:
      return "Fortix: crashed (SIGFPE).\n";
    case SIGILL:
      return "Fortix: crashed (SIGILL).\n";
    case SIGABRT:
      return "Fortix: crashed (SIGABRT).\n";
    case SIGSYS:
      return "Fortix: crashed (SIGSYS).\n";
  }
  return "Fortix: stopped by a signal.\n";
}

void InstallFatalSignalHandlers() {
  if (installed) return;
  stack_t stack{};
  stack.ss_sp = alternateStack;
  // The alternate stack is set for the calling thread only.
  stack.ss_size = sizeof alternateStack;
  ::sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  sigemptyset(&action.sa_mask);
  // One handler at a time: a second signal during the restore waits and then ends the process.
  for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
  action.sa_flags = SA_RESETHAND | SA_ONSTACK;
  for (int i = 0; i < kSignalCount; ++i) {
    // Read before anything is replaced, so an ignored signal is never given the handler, even
    // briefly.
    sigaction(kSignals[i], nullptr, &previous[i]);
    if (previous[i].sa_handler == SIG_IGN) continue;
    sigaction(kSignals[i], &action, nullptr);
  }
  installed = true;
}

void RemoveFatalSignalHandlers() {
  if (!installed) return;
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &previous[i], nullptr);
  installed = false;
}

void SetTerminalRestore(int modeFd, const termios& mode, int outFd, std::string_view bytes) {
  // With 0 in use the next slot is 1; with 1 or -1 it is 0.
  int next = restoreInUse == 0 ? 1 : 0;
  TerminalRestore& restore = restores[next];
  restore.ModeFd = modeFd;
  restore.Mode = mode;
  restore.OutFd = outFd;
  // At most 1023 bytes are kept: 2000 given are cut to the first 1023.
  restore.Size = std::min(bytes.size(), sizeof restore.Bytes - 1);
  std::memcpy(restore.Bytes, bytes.data(), restore.Size);
  // Keeps the compiler from moving the slot's stores below the index, which would let a handler on
  // this thread read a half-filled slot.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  restoreInUse = next;
}

void ClearTerminalRestore() { restoreInUse = -1; }

}  // namespace platform
