#include "platform/files/text_file.h"

#include <cerrno>

#include "platform/files/page_memory.h"
#include "platform/files/sys.h"
#include "platform/files/temp_files.h"
#include "platform/run_end.h"

namespace platform {

void RawBuffer::Allocate(std::size_t n, bool soonFull) {
  bytes_.reset(static_cast<char*>(::operator new[](n, std::align_val_t{Alignment})));
  size_ = n;
  // A failure leaves the pages to come in as they are touched.
  if (soonFull) BringPagesIn(bytes_.get(), n);
}

FileError CheckRewritable(std::string_view name) { return FileError(CheckTempName(name)); }

std::size_t FileNameStart(std::string_view path) { return sys::FileNameStart(std::string(path)); }

std::string NormalizedName(std::string_view path) { return sys::NormalizedName(path); }

std::string FolderOf(const std::string& name) {
  const std::size_t start = FileNameStart(name);
  return start == 0 ? std::string(".") : name.substr(0, start);
}

bool SameFile(System& system, std::string_view a, std::string_view b) {
  // Only a name that is not there is surely no other name of the file; a lookup that fails in
  // any other way could hide the same file, and "different" could then cost the user the file.
  auto look = [&system](std::string_view name, FileStatus& status) {
    if (system.StatusOf(std::string(name).c_str(), status) == 0) return true;
    if (errno != ENOENT && errno != ENOTDIR) RunTimeError(errno, FileOp::OpenRead, name);
    return false;
  };
  FileStatus sa, sb;
  return look(a, sa) && look(b, sb) && sa.Identity.SameFileAs(sb.Identity);
}

}  // namespace platform
