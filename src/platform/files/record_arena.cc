#include "platform/files/record_arena.h"

#include <algorithm>
#include <limits>

#include "platform/files/page_memory.h"

namespace platform {
namespace {

constexpr std::size_t RecordsPerBlock = 4096;
// Below it the prepared room comes from the heap: a mapping of its own, brought in and given
// back, costs more than the few faults of its pages.
constexpr std::size_t LeastMappedRoom = std::size_t{64} << 10;

}  // namespace

void ByteArena::Prepare(std::size_t count) {
  if (start_ != nullptr || used_ != 0 || !blocks_.empty() || count == 0) return;
  const std::size_t page = PageSize();
  if (count > (std::numeric_limits<std::size_t>::max() - page) / recordSize_) return;
  const std::size_t bytes = (count * recordSize_ + page - 1) / page * page;
  const bool mapped = bytes >= LeastMappedRoom;
  void* start = mapped ? ReservePages(bytes) : ::operator new(bytes, std::nothrow);
  if (start == nullptr) return;  // the records then come in blocks
  start_ = static_cast<char*>(start);
  capacity_ = count;
  bytes_ = bytes;
  mapped_ = mapped;
  // A failure leaves the pages to come in as the records are made.
  if (mapped) BringPagesIn(start_, bytes);
}

void* ByteArena::Next() {
  if (used_ < capacity_) return start_ + recordSize_ * used_++;
  if (blocks_.empty() || usedInLast_ == RecordsPerBlock) {
    // Growing the list first means push_back cannot throw and lose the new block.
    blocks_.reserve(blocks_.size() + 1);
    blocks_.push_back(static_cast<char*>(::operator new(recordSize_ * RecordsPerBlock)));
    usedInLast_ = 0;
  }
  return blocks_.back() + recordSize_ * usedInLast_++;
}

void ByteArena::Clear() {
  if (start_ != nullptr && mapped_)
    ReleasePages(start_, bytes_);
  else if (start_ != nullptr)
    ::operator delete(start_);
  start_ = nullptr;
  capacity_ = used_ = bytes_ = 0;
  for (char* block : blocks_) ::operator delete(block);
  blocks_.clear();
  usedInLast_ = 0;
}

}  // namespace platform
