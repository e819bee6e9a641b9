// The scenario's kind of file: DOS-style text, read by a LineReader over a HeldFile and written
// whole by an AtomicWriter; and what the callers ask about names before any file is touched.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/files/atomic_writer.h"
#include "platform/files/file_error.h"
#include "platform/files/held_file.h"
#include "platform/files/line_reader.h"
#include "platform/files/raw_buffer.h"
#include "platform/files/system.h"

namespace platform {

// No error when a file can be rewritten under `name`; a failure when its temporary's name would
// be too long for the file system. Lets the caller refuse before anything is touched.
FileError CheckRewritable(std::string_view name);

// True when both names exist and are the same file (FileIdentity::SameFileAs). A name that
// cannot be looked up, other than for not being there, ends the run.
bool SameFile(System& system, std::string_view a, std::string_view b);

// Where the file's own name starts in `path`: after the last folder separator.
std::size_t FileNameStart(std::string_view path);
// `path` spelled as the system opens it (on Windows, its own name without dots and spaces at the
// end), so that the rules that look at the name see what the system will.
std::string NormalizedName(std::string_view path);
// The folder that holds `name`, in a form that opens it ("." for a name without one).
std::string FolderOf(const std::string& name);

}  // namespace platform
