#include "logs/line_examiner.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "text/byte_scan.h"
#include "text/failure.h"
#include "text/numbers.h"
#include "text/text_ops.h"

namespace kestramo {

namespace {

constexpr std::string_view kKeyword = "door";
constexpr std::string_view kPrefix = "Opened";
constexpr int kLastCell = 24;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool endsWithLetters(const char* line, std::size_t length, char first, char second) {
  return length >= 2 && UpperLetter(line[length - 2]) == first &&
         UpperLetter(line[length - 1]) == second;
}

bool startsWithPrefix(const char* line, std::size_t length) {
  std::size_t first = 0;
  while (first < length && line[first] == ' ') ++first;
  return length - first >= kPrefix.size() &&
         std::memcmp(line + first, kPrefix.data(), kPrefix.size()) == 0;
}

// The reading in front of the time's colon when it is digits and blanks
// only, which ParseNumber reads as those digits taken together; false for
// anything else, which ParseNumber itself must read.
bool readPlainHour(const char* begin, const char* end, int& value) {
  value = 0;
  for (const char* p = begin; p < end; ++p) {
    if (isDigit(*p)) {
      value = value * 10 + (*p - '0');
    } else if (*p != ' ') {
      return false;
    }
  }
  return true;
}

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

const char* findKeyword(const char* begin, const char* end) {
  return findPattern(begin, end, kKeyword);
}

void LineExaminer::useDoors(const StatsConfig& config) {
  if (!matcher_.builtFor(config)) matcher_.build(config);
}

void LineExaminer::examine(const char* line, std::size_t length, const char* keyword,
                           LineFacts& facts) {
  facts.counted = false;
  int position = 0;  // of the keyword, from 1; 0 for a prefix line
  if (keyword != nullptr) {
    position = static_cast<int>(keyword - line) + 1;
  } else if (!startsWithPrefix(line, length)) {
    return;
  }
  // The search starts at the second character after the keyword (for a
  // prefix line: at position 5 of the untrimmed line). Past the 16-bit range
  // RoundToInt raises the overflow.
  const int start =
      position + 5 <= INT16_MAX ? position + 5 : RoundToInt(static_cast<long double>(position) + 5);
  const auto offset = static_cast<std::size_t>(start - 1);
  facts.doors = DoorSet();
  if (offset < length) {
    matcher_.match(std::string_view(line + offset, length - offset), facts.doors);
  }
  facts.hourFailure = 0;
  try {
    examineHour(line, length, facts);
  } catch (const Failure& failure) {
    facts.hourFailure = failure.number();
  }
  facts.counted = true;
}

void LineExaminer::examineHour(const char* line, std::size_t length, LineFacts& facts) const {
  // The time's colon is the first one followed by a digit: a drive letter's
  // colon (C:\DOORS) is followed by a backslash and is passed over.
  const char* const end = line + length;
  const char* colon = findByte(line, end, ':');
  while (colon != end && !(end - colon > 1 && isDigit(colon[1]))) {
    colon = findByte(colon + 1, end, ':');
  }
  if (colon == end) {
    facts.hour = LineFacts::Hour::kCarried;
    return;
  }
  const char* begin = colon - line >= 2 ? colon - 2 : line;
  const bool pm = endsWithLetters(line, length, 'P', 'M');
  const bool am = !pm && endsWithLetters(line, length, 'A', 'M');
  // A time that names no hour of the day still credits its doors, but
  // counts in no hour and leaves the hour of the last good line in place.
  facts.hour = LineFacts::Hour::kNone;
  int whole = 0;
  if (readPlainHour(begin, colon, whole)) {
    if (pm) {
      if (whole != 12) whole += 12;  // 12 pm is noon
    } else if (am && whole == 12) {
      whole = 0;  // 12 am is the hour from midnight
    }
    if (whole == 0) whole = kLastCell;
    if (whole > kLastCell) return;
    facts.value = static_cast<float>(whole);
    facts.cell = whole;
  } else {
    const float reading =
        ToSingle(ParseNumber(std::string_view(begin, static_cast<std::size_t>(colon - begin))));
    long double hour = reading;
    if (pm) {
      if (reading != 12) hour = static_cast<long double>(reading) + 12;
    } else if (am && reading == 12) {
      hour = 0;
    }
    float candidate = ToSingle(hour);
    if (candidate == 0) candidate = kLastCell;
    const std::int16_t cell = RoundToInt(candidate);
    if (cell < 0 || cell > kLastCell) return;
    facts.value = candidate;
    facts.cell = cell;
  }
  facts.hour = LineFacts::Hour::kTime;
}

LineBlock::LineBlock(std::size_t byteCapacity, std::size_t segmentCapacity)
    : byteCapacity_(byteCapacity),
      segmentCapacity_(segmentCapacity),
      bytes_(std::make_unique<char[]>(byteCapacity)),
      segments_(std::make_unique<Segment[]>(segmentCapacity)) {}

bool LineBlock::addText(std::string_view text) { return add(text, true); }

bool LineBlock::addLine(std::string_view line) { return add(line, false); }

bool LineBlock::add(std::string_view bytes, bool text) {
  if (byteCapacity_ - size_ < bytes.size() + 1 || segmentCount_ == segmentCapacity_) return false;
  if (!bytes.empty()) copyForAnotherCore(bytes_.get() + size_, bytes.data(), bytes.size());
  segments_[segmentCount_++] = {static_cast<std::uint32_t>(size_),
                                static_cast<std::uint32_t>(bytes.size()), text};
  size_ += bytes.size();
  bytes_[size_++] = '\r';
  return true;
}

void LineBlock::clear() {
  size_ = 0;
  segmentCount_ = 0;
}

void summariseBlock(LineExaminer& examiner, const LineBlock& block, BlockSummary& summary) {
  summary = BlockSummary();
  LineFacts facts;
  std::uint32_t number = 0;
  bool failed = false;
  block.forEachLine([&](const char* line, std::size_t length, const char* keyword) {
    if (failed) return;
    try {
      examiner.examine(line, length, keyword, facts);
    } catch (const Failure&) {
      failed = true;  // summary.complete stays false
      return;
    }
    const std::uint32_t current = number++;
    if (!facts.counted) return;
    if (facts.hourFailure != 0) {
      failed = true;
      return;
    }
    facts.doors.forEach([&](int door) {
      ++summary.credits[static_cast<std::size_t>(door)];
      summary.lastCredit[static_cast<std::size_t>(door)] = current;
    });
    summary.credited.addAll(facts.doors);
    switch (facts.hour) {
      case LineFacts::Hour::kTime:
        summary.timed = true;
        summary.lastHour = facts.value;
        summary.lastCell = facts.cell;
        ++summary.cells[static_cast<std::size_t>(facts.cell)];
        break;
      case LineFacts::Hour::kCarried:
        if (summary.timed) {
          ++summary.cells[static_cast<std::size_t>(summary.lastCell)];
        } else {
          ++summary.leadingCarried;
        }
        break;
      case LineFacts::Hour::kNone:
        break;
    }
  });
  summary.lines = number;
  summary.complete = !failed;
}

}  // namespace kestramo
