#include "platform/fatal_signals.h"
#include "platform/posix/terminal_restore_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

#include "platform/files/write_all.h"
#include "platform/posix/handler_state_posix.h"
#include "platform/run_end.h"
#include "platform/run_guard.h"

namespace platform {
namespace {

// Signals whose default action ends the process, but SIGINT (Ctrl-Break, handled at the next key
// read), SIGPIPE (ignored: a closed pipe is a failed write) and SIGXFSZ (ignored likewise).
// The real-time signals are added at run time.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};
constexpr int kStopSignals[] = {SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,  SIGALRM,
                                SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR,   SIGSTKFLT};

PosixHandlerState& posix = posixHandlerState;

// The signals that stop the run on request, the real-time ones included: the set HoldSignals
// blocks. Crash signals are never blocked, as a blocked one would kill the process unhandled.
sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kStopSignals) sigaddset(&set, signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
  return set;
}

// What every end from outside does before the process goes, with system calls only.
void SettleAndSay(const char* message) {
  // The files first: a terminal that is going away may hold up its restore, and the user's
  // files must not wait for it. After a crash too: the scenario and an older backup go back
  // unless something else stands in their way.
  SettleRunFilesFromSignal();
  const int slot = posix.RestoreSlot - 1;
  if (slot >= 0) {
    const PosixHandlerState::TerminalRestore& restore = posix.Restores[slot];
    ::tcsetattr(restore.ModeFd, TCSANOW, &restore.Mode);
    WriteAllFromSignal(FileHandle{restore.OutFd}, restore.Bytes, restore.Size);
    posix.RestoreSlot = 0;
  }
  WriteAllFromSignal(StandardError(), message, std::strlen(message));
  WriteWhereaboutsFromSignal(StandardError());
}

void OnFatalSignal(int signal) {
  int savedErrno = errno;
  // Stood down: the default action, as if never installed.
  if (!posix.StoodDown) SettleAndSay(FatalSignalMessage(signal));
  // The default action goes back here, with the signal blocked, rather than by SA_RESETHAND:
  // that puts it back before the kernel blocks the signal for the handler, and a second one
  // arriving in between (a closing terminal sends the hang-up signal twice) would end the
  // process at once with nothing put back. The signal raised now waits until the handler
  // returns, then ends the process with its usual status (and core dump).
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);
  errno = savedErrno;
}

// One call per signal, which gives the previous action too; an ignored signal gets its action
// back at once, while the signals are held, so that one arriving meanwhile is still ignored.
void Install(int signal, const struct sigaction& action) {
  if (posix.SignalCount == std::size(posix.Signals)) return;
  PosixHandlerState::Handled h{signal, {}, false};
  if (sigaction(signal, &action, &h.Previous) != 0) return;
  h.Ours = h.Previous.sa_handler != SIG_IGN || sigaction(signal, &h.Previous, nullptr) != 0;
  if (signal == SIGHUP) posix.HangUpHandled = h.Ours;
  posix.Signals[posix.SignalCount++] = h;
}

// The previous action was the default one, so a handler that stands down does the same.
bool WasDefault(const struct sigaction& previous) {
  return previous.sa_handler == SIG_DFL && (previous.sa_flags & SA_SIGINFO) == 0;
}

}  // namespace

const char* FatalSignalMessage(int signal) {
  switch (signal) {
    case SIGTERM: return "Fortix: stopped by SIGTERM.\n";
    case SIGHUP: return "Fortix: stopped by SIGHUP (the terminal went away).\n";
    case SIGQUIT: return "Fortix: stopped by SIGQUIT.\n";
    case SIGUSR1: return "Fortix: stopped by SIGUSR1.\n";
    case SIGUSR2: return "Fortix: stopped by SIGUSR2.\n";
    case SIGALRM: return "Fortix: stopped by SIGALRM.\n";
    case SIGVTALRM: return "Fortix: stopped by SIGVTALRM.\n";
    case SIGPROF: return "Fortix: stopped by SIGPROF.\n";
    case SIGXCPU: return "Fortix: stopped by SIGXCPU (the CPU time limit).\n";
    case SIGIO: return "Fortix: stopped by SIGIO.\n";
    case SIGPWR: return "Fortix: stopped by SIGPWR (power failure).\n";
    case SIGSTKFLT: return "Fortix: stopped by SIGSTKFLT.\n";
    case SIGSEGV: return "Fortix: crashed (SIGSEGV).\n";
    case SIGBUS: return "Fortix: crashed (SIGBUS).\n";
    case SIGFPE: return "Fortix: crashed (SIGFPE).\n";
    case SIGILL: return "Fortix: crashed (SIGILL).\n";
    case SIGABRT: return "Fortix: crashed (SIGABRT).\n";
    case SIGSYS: return "Fortix: crashed (SIGSYS).\n";
    case SIGTRAP: return "Fortix: crashed (SIGTRAP).\n";
  }
  if (signal >= SIGRTMIN && signal <= SIGRTMAX) return "Fortix: stopped by a real-time signal.\n";
  return "Fortix: stopped by a signal.\n";
}

void InstallFatalSignalHandlers() {
  if (posix.FatalInstalled && posix.StoodDown) RemoveFatalSignalHandlers();
  if (posix.FatalInstalled) return;
  stack_t stack{};
  stack.ss_sp = posix.AlternateStack;
  stack.ss_size = sizeof posix.AlternateStack;
  ::sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  // One handler at a time: a second signal during the restore waits and then ends the process.
  action.sa_mask = StopSet();
  for (int signal : kCrashSignals) sigaddset(&action.sa_mask, signal);
  action.sa_flags = SA_ONSTACK;
  sigset_t before;
  ::pthread_sigmask(SIG_BLOCK, &action.sa_mask, &before);
  posix.StoodDown = 0;
  posix.SignalCount = 0;
  for (int signal : kCrashSignals) Install(signal, action);
  for (int signal : kStopSignals) Install(signal, action);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) Install(signal, action);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &posix.PreviousFileSize);
  posix.FatalInstalled = true;
}

void StandDownFatalSignalHandlers() {
  if (!posix.FatalInstalled || posix.StoodDown) return;
  // Only what a handler cannot stand in for goes back by a call: an action of the process's own.
  for (std::size_t i = 0; i < posix.SignalCount; ++i) {
    PosixHandlerState::Handled& h = posix.Signals[i];
    if (h.Ours && !WasDefault(h.Previous)) h.Ours = sigaction(h.Signal, &h.Previous, nullptr) != 0;
  }
  posix.HangUpHandled = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  posix.StoodDown = 1;
  sigaction(SIGXFSZ, &posix.PreviousFileSize, nullptr);
}

void RemoveFatalSignalHandlers() {
  if (!posix.FatalInstalled) return;
  for (std::size_t i = 0; i < posix.SignalCount; ++i) {
    const PosixHandlerState::Handled& h = posix.Signals[i];
    if (h.Ours) sigaction(h.Signal, &h.Previous, nullptr);
  }
  posix.SignalCount = 0;
  posix.HangUpHandled = 0;
  if (!posix.StoodDown) sigaction(SIGXFSZ, &posix.PreviousFileSize, nullptr);
  posix.StoodDown = 0;
  posix.FatalInstalled = false;
}

void SetTerminalRestore(int modeFd, const termios& mode, int outFd, std::string_view bytes) {
  const int next = posix.RestoreSlot == 1 ? 1 : 0;  // the slot not in use
  PosixHandlerState::TerminalRestore& restore = posix.Restores[next];
  restore.ModeFd = modeFd;
  restore.Mode = mode;
  restore.OutFd = outFd;
  restore.Size = std::min(bytes.size(), sizeof restore.Bytes - 1);
  std::memcpy(restore.Bytes, bytes.data(), restore.Size);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  posix.RestoreSlot = next + 1;
}

void ClearTerminalRestore() { posix.RestoreSlot = 0; }

static_assert(sizeof(sigset_t) <= 256, "HoldSignals keeps the signal mask in its room");

HoldSignals::HoldSignals() {
  const sigset_t stop = StopSet();
  ::pthread_sigmask(SIG_BLOCK, &stop, reinterpret_cast<sigset_t*>(before_));
}

HoldSignals::~HoldSignals() {
  ::pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(before_), nullptr);
}

void HangUp() {
  if (posix.HangUpHandled) ::raise(SIGHUP);
}

void EndAsAHandlerDoes(const char* message, int exitCode) {
  const sigset_t stop = StopSet();
  ::pthread_sigmask(SIG_BLOCK, &stop, nullptr);  // one end at a time
  SettleAndSay(message);
  ::_exit(exitCode);
}

}  // namespace platform
