#include "platform/run_end.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

namespace platform {
namespace {

std::string whereabouts;
// The same text for signal handlers, which must not read a string being assigned: two fixed
// buffers, and the one in use is switched only once the other is complete.
char whereaboutsCopies[2][1024];
volatile std::sig_atomic_t whereaboutsCopy = 0;

const char* ErrorText(int number) {
  switch (number) {
    case 2: return "file not found";
    case 3: return "path not found";
    case 4: return "too many open files";
    case 5: return "file access denied";
    case 6: return "invalid file handle";
    case 8: return "not enough memory";
    case 17: return "not same device";
    case 100: return "disk read error";
    case 101: return "disk write error";
  }
  return "unknown error";
}

// What the report says was being done, before the file's name.
const char* Doing(FileOp op) {
  switch (op) {
    case FileOp::OpenRead: return "opening";
    case FileOp::OpenWrite: return "creating";
    case FileOp::Read: return "reading";
    case FileOp::Write: return "writing";
    case FileOp::Flush: return "flushing";
    case FileOp::Close: return "closing";
    case FileOp::Rename: return "renaming";
    case FileOp::Delete: return "deleting";
    case FileOp::ConsoleWrite: return "writing to the screen";
    case FileOp::KeyRead: return "reading the keyboard";
  }
  return "using";
}

std::string WithWhereabouts(std::string report) {
  if (!whereabouts.empty()) report.append(whereabouts).append("\n");
  return report;
}

}  // namespace

void EndRun(int exitCode) { throw RunEnded{exitCode, ""}; }

void RunTimeError(int errnoValue, FileOp op, std::string_view fileName) {
  int number = ErrorNumber(errnoValue, op);
  std::string report = "Fortix: run-time error " + std::to_string(number) + " (" +
                       ErrorText(number) + ") while " + Doing(op);
  if (!fileName.empty()) {
    // The console's streams are not files the user named: they go in brackets after the verb.
    bool console = op == FileOp::ConsoleWrite || op == FileOp::KeyRead;
    report.append(console ? " (" : " ").append(fileName).append(console ? ")" : "");
  }
  if (errnoValue != 0) report.append(": ").append(std::strerror(errnoValue));
  report += '\n';
  throw RunEnded{number, WithWhereabouts(std::move(report))};
}

void BreakRun() { throw RunEnded{255, WithWhereabouts("Fortix: stopped by Ctrl-Break.\n")}; }

int ErrorNumber(int errnoValue, FileOp op) {
  switch (errnoValue) {
    case ENOENT:
      // Creating a file can miss only its folder.
      return op == FileOp::OpenWrite ? 3 : 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EEXIST:
    case EISDIR:
    case ENODEV:
    case ENXIO:
    case EBUSY:
    case ETXTBSY: return 5;
    case EBADF: return 6;
    case ENOMEM: return 8;
    case EXDEV: return 17;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return 101;
  }
  // EIO and whatever else: a failed transfer is a disk error in its direction (close reports
  // write errors the kernel deferred); any other operation was refused.
  switch (op) {
    case FileOp::Read:
    case FileOp::KeyRead: return 100;
    case FileOp::Write:
    case FileOp::Flush:
    case FileOp::Close:
    case FileOp::ConsoleWrite: return 101;
    default: return 5;
  }
}

void SetScenarioWhereabouts(std::string text) {
  int next = 1 - whereaboutsCopy;
  std::size_t n = std::min(text.size(), sizeof whereaboutsCopies[next] - 1);
  std::memcpy(whereaboutsCopies[next], text.data(), n);
  whereaboutsCopies[next][n] = '\0';
  std::atomic_signal_fence(std::memory_order_seq_cst);
  whereaboutsCopy = next;
  whereabouts = std::move(text);
}

const char* ScenarioWhereaboutsForSignal() { return whereaboutsCopies[whereaboutsCopy]; }

const std::string& ScenarioWhereabouts() { return whereabouts; }

}  // namespace platform
