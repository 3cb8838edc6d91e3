#include "logs/line_block.h"

#include <cassert>
#include <cstdint>
#include <cstring>

#include "io/plain_lines.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kestramo {

namespace {

#if defined(__x86_64__)
// The block is read next on a worker's core: stores that bypass this core's
// cache spare the copy from taking each line away from the core that read
// it last.
__attribute__((target("avx2"))) void copyStreamingAvx2(char* target, const char* source,
                                                       std::size_t n) {
  const std::size_t head = (32 - reinterpret_cast<std::uintptr_t>(target) % 32) % 32;
  if (n < head + 64) {
    std::memcpy(target, source, n);
    return;
  }
  std::memcpy(target, source, head);
  std::size_t i = head;
  for (; n - i >= 32; i += 32) {
    _mm256_stream_si256(reinterpret_cast<__m256i*>(target + i),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i)));
  }
  std::memcpy(target + i, source + i, n - i);
  _mm_sfence();
}
#endif

void copyForAnotherCore(char* target, const char* source, std::size_t n) {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) {
    copyStreamingAvx2(target, source, n);
    return;
  }
#endif
  std::memcpy(target, source, n);
}

}  // namespace

// A run of one line end byte makes as many empty lines as it is long; the
// other byte right after it pairs with its last one.
std::size_t skipEmptyLines(const char*& p, const char* end) {
  std::size_t lines = 0;
  while (p < end && endsLine(*p)) {
    const char c = *p;
    const char* after = skipByte(p, end, c);
    lines += static_cast<std::size_t>(after - p);
    p = after;
    if (p < end && *p == (c == '\r' ? '\n' : '\r')) ++p;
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

bool LineBlock::addText(std::string_view text) { return add(text, true); }

bool LineBlock::addLine(std::string_view line) { return add(line, false); }

bool LineBlock::add(std::string_view bytes, bool text) {
  if (byteCapacity_ - size_ < bytes.size() + 1 || segmentCount_ == segmentCapacity_) return false;
  if (!bytes.empty()) copyForAnotherCore(bytes_ + size_, bytes.data(), bytes.size());
  segments_[segmentCount_++] = {static_cast<std::uint32_t>(size_),
                                static_cast<std::uint32_t>(bytes.size()), text};
  size_ += bytes.size();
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
