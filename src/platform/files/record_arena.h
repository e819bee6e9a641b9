// Room for many records of one size, made one after another and given back together: the
// lines of the selection list. Prepared for a count, the room is one piece of fresh pages
// brought in at once, since a page brought in so costs a fraction of the fault that touching it
// would take, and those faults are what made building a long list slow; the room of a short
// list is one piece of the heap. Past the prepared count, or without it, records come in blocks
// of many.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <vector>

namespace platform {

class ByteArena {
 public:
  explicit ByteArena(std::size_t recordSize) : recordSize_(recordSize) {}
  ~ByteArena() { Clear(); }
  ByteArena(const ByteArena&) = delete;
  ByteArena& operator=(const ByteArena&) = delete;

  // Makes room for `count` records ahead of use. Optional; does nothing once records are made.
  void Prepare(std::size_t count);
  // Room for one more record; std::bad_alloc when there is none.
  void* Next();
  // Gives every record's room back.
  void Clear();

 private:
  const std::size_t recordSize_;
  // The prepared room.
  char* start_ = nullptr;
  std::size_t capacity_ = 0;  // records
  std::size_t used_ = 0;
  std::size_t bytes_ = 0;
  bool mapped_ = false;  // fresh pages rather than the heap's
  // Past it.
  std::vector<char*> blocks_;
  std::size_t usedInLast_ = 0;
};

// The same for records of type T, which need no destructor.
template <typename T>
class RecordArena {
  static_assert(std::is_trivially_destructible_v<T>, "records are given back without a destructor");

 public:
  RecordArena() : bytes_(sizeof(T)) {}
  void Prepare(std::size_t count) { bytes_.Prepare(count); }
  T* New() { return new (bytes_.Next()) T; }
  void Clear() { bytes_.Clear(); }

 private:
  ByteArena bytes_;
};

}  // namespace platform
