// Lines copied out of the reader's buffer, for a worker to examine, and the
// walk over a run of plain lines that finds each line and its keyword.
#ifndef KESTRAMO_FAST_LINE_BLOCK_H_
#define KESTRAMO_FAST_LINE_BLOCK_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "fast/byte_scan.h"
#include "logs/keywords.h"
#include "text/text_ops.h"

namespace kestramo {

// The first "door" that lies whole in [begin, end), or end. No "door" holds
// a line end, so over many lines a match that starts inside a line lies
// inside it.
inline const char* findKeyword(const char* begin, const char* end) {
  return findPattern(begin, end, kKeyword);
}

// Calls visit(line, length, keyword) for each line of text, a run of plain
// lines as plainLinesLength finds it; keyword is where "door"
// first starts in the line, or nullptr. keyword carries the last search on
// to the next call: it must start at or before the text, and the search
// looks as far as searchEnd. Runs of empty lines go to visitEmpty(count)
// instead, in one call: nothing in them counts but the lines themselves.
template <typename Visit, typename VisitEmpty>
void forEachPlainLine(std::string_view text, const char*& keyword, const char* searchEnd,
                      Visit&& visit, VisitEmpty&& visitEmpty);

// The empty lines that the line end bytes from p make, each CR LF or LF CR
// one of them; p moves past them.
std::size_t skipEmptyLines(const char*& p, const char* end);

// One segment after another: runs of plain lines with their line ends, and
// single lines as readLine assembled them (which hold no line end). Each
// segment is followed by a carriage return, so that no keyword found in the
// bytes reaches past the end of its line. Between that return and a run
// copied straight in lie a few bytes of no account: a keyword found there
// stands before the next segment and is searched for again.
class LineBlock {
 public:
  LineBlock(std::size_t byteCapacity, std::size_t segmentCapacity);
  // False, leaving the block as it was, when there is no room.
  bool addLine(std::string_view line);
  // Where the next run of plain lines may be copied straight in, aligned to
  // kCopyAlignment, and how many bytes fit there (0 when no segment does);
  // addCopiedText then takes the first length bytes there as a segment.
  char* textRoom(std::size_t& room);
  void addCopiedText(std::size_t length);
  void clear();
  bool empty() const { return segmentCount_ == 0; }

  // Calls visit(line, length, keyword) for every line, and
  // visitEmpty(count) for runs of empty lines, in order (see
  // forEachPlainLine).
  template <typename Visit, typename VisitEmpty>
  void forEachLine(Visit&& visit, VisitEmpty&& visitEmpty) const;

 private:
  struct Segment {
    std::uint32_t begin;
    std::uint32_t length;  // without the carriage return that follows
    bool text;
  };

  std::size_t byteCapacity_;
  std::size_t segmentCapacity_;
  std::unique_ptr<char[]> allocation_;
  char* bytes_;  // in allocation_, aligned for the copying pass
  std::unique_ptr<Segment[]> segments_;
  std::size_t size_ = 0;
  std::size_t segmentCount_ = 0;
};

// The line ends of a run of text, found 64 bytes at a time: one mask serves
// every line that ends inside its bytes.
class LineEnds {
 public:
  LineEnds(const char* begin, const char* end) : end_(end) { moveTo(begin); }
  // The first CR or LF at or after p, or end; p never goes back.
  const char* next(const char* p) {
    if (p - window_ >= 64) moveTo(p);
    for (;;) {
      if (!full_) return findEither(p, end_, '\r', '\n');
      const std::uint64_t ends = mask_ >> (p - window_);
      if (ends != 0) return p + std::countr_zero(ends);
      moveTo(window_ + 64);
      p = window_;
    }
  }

 private:
  void moveTo(const char* window) {
    window_ = window;
    full_ = end_ - window >= 64;
    if (full_) mask_ = maskOfEither64(window, '\r', '\n');
  }

  const char* end_;
  const char* window_ = nullptr;
  bool full_ = false;
  std::uint64_t mask_ = 0;
};

template <typename Visit, typename VisitEmpty>
void forEachPlainLine(std::string_view text, const char*& keyword, const char* searchEnd,
                      Visit&& visit, VisitEmpty&& visitEmpty) {
  const char* p = text.data();
  const char* const end = p + text.size();
  LineEnds lineEnds(p, end);
  while (p < end) {
    if (IsLineEnd(*p)) {
      visitEmpty(skipEmptyLines(p, end));
      continue;
    }
    const char* lineEnd = lineEnds.next(p);
    if (keyword < p) keyword = findKeyword(p, searchEnd);
    visit(p, static_cast<std::size_t>(lineEnd - p), keyword < lineEnd ? keyword : nullptr);
    p = lineEnd + 1;
    if (p < end && *p == LineEndPartner(*lineEnd)) ++p;
  }
}

template <typename Visit, typename VisitEmpty>
void LineBlock::forEachLine(Visit&& visit, VisitEmpty&& visitEmpty) const {
  if (segmentCount_ == 0) return;
  const char* const end = bytes_ + size_;
  const char* keyword = findKeyword(bytes_, end);
  for (std::size_t i = 0; i < segmentCount_; ++i) {
    const Segment& segment = segments_[i];
    const char* begin = bytes_ + segment.begin;
    if (segment.text) {
      forEachPlainLine(std::string_view(begin, segment.length), keyword, end, visit, visitEmpty);
      continue;
    }
    if (keyword < begin) keyword = findKeyword(begin, end);
    const char* lineEnd = begin + segment.length;
    visit(begin, static_cast<std::size_t>(segment.length), keyword < lineEnd ? keyword : nullptr);
  }
}

}  // namespace kestramo

#endif  // KESTRAMO_FAST_LINE_BLOCK_H_
