// Bytes left as they are when allocated: a page of a large buffer costs memory and time only
// once something is put there, and most of the output buffer never is.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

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
  // The room starts on a page, as a file's pages do, so that the system's copies between them
  // are aligned alike on both sides: a window 16 bytes past a page start (where a fresh mapping
  // puts it) made a 100 MB run 1.5-3 ms slower, most of it in the copies out of the page cache.
  static constexpr std::size_t Alignment = 4096;
  struct Free {
    void operator()(char* p) const { ::operator delete[](p, std::align_val_t{Alignment}); }
  };
  std::unique_ptr<char[], Free> bytes_;
  std::size_t size_ = 0;
};

}  // namespace platform
