#include "fast/line_block.h"

#include <cassert>
#include <cstdint>
#include <cstring>

#include "fast/plain_lines.h"

namespace kestramo {

// A run of one line end byte makes as many empty lines as it is long; the
// other byte right after it pairs with its last one.
std::size_t skipEmptyLines(const char*& p, const char* end) {
  std::size_t lines = 0;
  while (p < end && IsLineEnd(*p)) {
    const char c = *p;
    const char* after = skipByte(p, end, c);
    lines += static_cast<std::size_t>(after - p);
    p = after;
    if (p < end && *p == LineEndPartner(c)) ++p;
  }
  return lines;
}

LineBlock::LineBlock(std::size_t byteCapacity, std::size_t segmentCapacity)
    : byteCapacity_(byteCapacity),
      segmentCapacity_(segmentCapacity),
      // Zeroed once, when the workers start: every block's pages are then
      // the process's, so the peak memory does not depend on how many blocks
      // a log happens to keep in flight.
      allocation_(std::make_unique<char[]>(byteCapacity + kCopyAlignment)),
      bytes_(
          allocation_.get() +
          (kCopyAlignment - reinterpret_cast<std::uintptr_t>(allocation_.get()) % kCopyAlignment) %
              kCopyAlignment),
      segments_(std::make_unique_for_overwrite<Segment[]>(segmentCapacity)) {}

// A line the reader assembled is rare (where a line crosses into the next
// read, or holds bytes the reader had to decide on), so it is copied
// plainly; the runs come in through textRoom.
bool LineBlock::addLine(std::string_view line) {
  if (byteCapacity_ - size_ < line.size() + 1 || segmentCount_ == segmentCapacity_) return false;
  if (!line.empty()) std::memcpy(bytes_ + size_, line.data(), line.size());
  segments_[segmentCount_++] = {static_cast<std::uint32_t>(size_),
                                static_cast<std::uint32_t>(line.size()), false};
  size_ += line.size();
  bytes_[size_++] = '\r';
  return true;
}

namespace {

std::size_t alignedText(std::size_t offset) {
  return (offset + kCopyAlignment - 1) / kCopyAlignment * kCopyAlignment;
}

}  // namespace

char* LineBlock::textRoom(std::size_t& room) {
  const std::size_t at = alignedText(size_);
  // One byte stays for the carriage return after the segment.
  if (segmentCount_ == segmentCapacity_ || at >= byteCapacity_) {
    room = 0;
    return bytes_;
  }
  room = byteCapacity_ - at - 1;
  return bytes_ + at;
}

void LineBlock::addCopiedText(std::size_t length) {
  const std::size_t at = alignedText(size_);
  assert(segmentCount_ < segmentCapacity_ && at + length < byteCapacity_);
  segments_[segmentCount_++] = {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(length),
                                true};
  size_ = at + length;
  bytes_[size_++] = '\r';
}

void LineBlock::clear() {
  size_ = 0;
  segmentCount_ = 0;
}

}  // namespace kestramo
