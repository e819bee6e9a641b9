#include "platform/record_arena.h"

#include <algorithm>
#include <limits>

#include "platform/helper_thread.h"
#include "platform/page_memory.h"

namespace platform {
namespace {

constexpr std::size_t RecordsPerBlock = 4096;
// Too little to keep a helper ahead of the records: brought in at once.
constexpr std::size_t HelperFrom = std::size_t{1} << 20;
// How far the helper brings pages in at a time.
constexpr std::size_t HelperStep = std::size_t{256} << 10;

}  // namespace

void ByteArena::Prepare(std::size_t count) {
  if (start_ != nullptr || used_ != 0 || !blocks_.empty() || count == 0) return;
  const std::size_t page = PageSize();
  if (count > (std::numeric_limits<std::size_t>::max() - page) / recordSize_) return;
  const std::size_t bytes = (count * recordSize_ + page - 1) / page * page;
  void* start = ReservePages(bytes);
  if (start == nullptr) return;  // the records then come in blocks
  start_ = static_cast<char*>(start);
  capacity_ = count;
  bytes_ = bytes;
  reached_.store(0, std::memory_order_relaxed);
  stop_.store(false, std::memory_order_relaxed);
  if (bytes < HelperFrom) {
    BringPagesIn(start_, bytes);  // still cheaper than a fault at each page
    return;
  }
  // Without the helper, making the records brings the pages in itself.
  StartHelperThread(helper_, [this] {
    for (std::size_t from = 0; from < bytes_; from += HelperStep) {
      if (stop_.load(std::memory_order_relaxed)) return;
      // Overtaken: what lies behind the records made so far is there already.
      if (from + HelperStep <= reached_.load(std::memory_order_relaxed)) continue;
      // Pages that are there already, records written in them included, are left as they are.
      if (!BringPagesIn(start_ + from, std::min(HelperStep, bytes_ - from))) return;
    }
  });
}

void* ByteArena::Next() {
  if (used_ < capacity_) {
    void* room = start_ + used_ * recordSize_;
    if (++used_ % 1024 == 0) reached_.store(used_ * recordSize_, std::memory_order_relaxed);
    return room;
  }
  if (blocks_.empty() || usedInLast_ == RecordsPerBlock) {
    blocks_.reserve(blocks_.size() + 1);
    blocks_.push_back(static_cast<char*>(::operator new(recordSize_ * RecordsPerBlock)));
    usedInLast_ = 0;
  }
  return blocks_.back() + recordSize_ * usedInLast_++;
}

void ByteArena::StopHelper() {
  stop_.store(true, std::memory_order_relaxed);
  if (helper_.joinable()) helper_.join();
}

void ByteArena::Clear() {
  StopHelper();
  if (start_ != nullptr) ReleasePages(start_, bytes_);
  start_ = nullptr;
  capacity_ = used_ = bytes_ = 0;
  for (char* block : blocks_) ::operator delete(block);
  blocks_.clear();
  usedInLast_ = 0;
}

}  // namespace platform
