// Writing all of a buffer: the one loop of every writer of the platform (files, standard
// output and error, the terminal), going on after short writes and interruptions.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/files/file_types.h"

namespace platform {

// `write(p, n)` writes some of p[0, n) and gives how many bytes, or -1 with errno set. Returns
// 0 once all is written, or the errno (EIO for a write that took nothing). Safe in a signal
// handler when `write` is.
template <typename Write>
int WriteAll(Write&& write, const char* p, std::size_t n) {
  while (n > 0) {
    const std::int64_t written = write(p, n);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return EIO;
    p += written;
    n -= static_cast<std::size_t>(written);
  }
  return 0;
}

// The standard streams and the terminal, written outside the file seam.
FileHandle StandardOutput();
FileHandle StandardError();
// All of `text` to `stream`: 0, or the errno.
int WriteAllTo(FileHandle stream, std::string_view text);
// The same for text whose lines end in LF, with the line ends of the system's text files: on
// Windows a file or a pipe gets CR LF (a console shows either); elsewhere it is as it is.
int WriteTextTo(FileHandle stream, std::string_view text);
// The same from a signal handler: system calls only; a stream that takes no more is given up
// silently (there is no one left to tell).
void WriteAllFromSignal(FileHandle stream, const char* text, std::size_t size);

}  // namespace platform
