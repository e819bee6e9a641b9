// Bytes left as they are when allocated: a page of a large buffer costs memory and time only
// once something is put there, and most of the output buffer never is.
#pragma once

#include <cstddef>
#include <memory>

namespace platform {

class RawBuffer {
 public:
  char* data() { return bytes_.get(); }
  const char* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  char& operator[](std::size_t i) { return bytes_[i]; }
  // Makes room for n bytes; what was held is not kept. `soonFull` brings its pages in at once,
  // for a buffer that is filled whole right away: cheaper than a fault at each page.
  void Allocate(std::size_t n, bool soonFull = false);

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
};

}  // namespace platform
