// What one day log line says, found without touching any counter: whether
// it counts, the doors it names, and what it does to the hour. Also the
// block of lines copied out of the reader's buffer, and what a block's lines
// add up to when they are examined away from the reading thread.
#ifndef KESTRAMO_LOGS_LINE_EXAMINER_H_
#define KESTRAMO_LOGS_LINE_EXAMINER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "config/stats_config.h"
#include "io/input.h"
#include "logs/door_matcher.h"
#include "text/byte_scan.h"

namespace kestramo {

// The first "door" that lies whole in [begin, end), or end.
const char* findKeyword(const char* begin, const char* end);

struct LineFacts {
  enum class Hour : std::uint8_t {
    kCarried,  // no time: the line counts in the hour of the last good line
    kTime,     // a time naming an hour: value becomes the current hour
    kNone,     // a time naming no hour: the line counts in no hour
  };
  bool counted = false;
  // The failure that reading the time raised, after the doors were found
  // (they are credited before the failure leaves the line); 0 for none.
  int hourFailure = 0;
  Hour hour = Hour::kCarried;
  int cell = 0;
  float value = 0;
  DoorSet doors;
};

// The keyword, the prefix, the search text, the doors and the time of a
// line. Holds its own copy of the door names (see useDoors).
class LineExaminer {
 public:
  // Indexes the door table again when its names changed.
  void useDoors(const StatsConfig& config);
  // keyword: where "door" first starts in the line, or nullptr. Failure 6
  // when the keyword stands so far right that the search start overflows;
  // a failure of ParseNumber for an odd reading before the time's colon is
  // kept in facts.hourFailure.
  void examine(const char* line, std::size_t length, const char* keyword, LineFacts& facts);

 private:
  void examineHour(const char* line, std::size_t length, LineFacts& facts) const;

  DoorMatcher matcher_;
};

// Calls visit(line, length, keyword) for each line of text, a run of plain
// lines as InputChannels::takeBufferedText gives it; keyword is where "door"
// first starts in the line, or nullptr. keyword carries the last search on
// to the next call: it must start at or before the text, and the search
// looks as far as searchEnd. No "door" holds a line end, so a match that
// starts inside a line lies inside it.
template <typename Visit>
void forEachPlainLine(std::string_view text, const char*& keyword, const char* searchEnd,
                      Visit&& visit);

// Lines copied out of the reader's buffer, one segment after another: runs
// of plain lines with their line ends, and single lines as readLine
// assembled them (which hold no line end). Each segment is followed by a
// carriage return, so that no keyword found in the bytes reaches past the
// end of its line.
class LineBlock {
 public:
  LineBlock(std::size_t byteCapacity, std::size_t segmentCapacity);
  // False, leaving the block as it was, when there is no room.
  bool addText(std::string_view text);
  bool addLine(std::string_view line);
  void clear();
  bool empty() const { return segmentCount_ == 0; }

  // Calls visit(line, length, keyword) for every line, in order (see
  // forEachPlainLine).
  template <typename Visit>
  void forEachLine(Visit&& visit) const;

 private:
  struct Segment {
    std::uint32_t begin;
    std::uint32_t length;  // without the carriage return that follows
    bool text;
  };
  bool add(std::string_view bytes, bool text);

  std::size_t byteCapacity_;
  std::size_t segmentCapacity_;
  std::unique_ptr<char[]> bytes_;
  std::unique_ptr<Segment[]> segments_;
  std::size_t size_ = 0;
  std::size_t segmentCount_ = 0;
};

// What a block's lines add up to, whatever the state before them. Counts
// are whole numbers of lines; lines are numbered from 0 within the block.
struct BlockSummary {
  bool complete = false;  // false: a line raised a failure; the block must be read in order
  std::uint32_t lines = 0;
  DoorSet credited;
  std::array<std::uint32_t, 100> credits{};
  std::array<std::uint32_t, 100> lastCredit{};  // line of the door's last credit
  std::uint32_t leadingCarried = 0;             // carried lines before the first good time
  bool timed = false;                           // some line named an hour
  float lastHour = 0;                           // the last such line's hour value and cell
  int lastCell = 0;
  std::array<std::uint32_t, 25> cells{};  // lines counted in each cell, leading ones apart
};

void summariseBlock(LineExaminer& examiner, const LineBlock& block, BlockSummary& summary);

template <typename Visit>
void forEachPlainLine(std::string_view text, const char*& keyword, const char* searchEnd,
                      Visit&& visit) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const char* lineEnd = findEither(p, end, '\r', '\n');
    if (keyword < p) keyword = findKeyword(p, searchEnd);
    visit(p, static_cast<std::size_t>(lineEnd - p), keyword < lineEnd ? keyword : nullptr);
    // CR LF and LF CR are one line end each.
    const char partner = *lineEnd == '\r' ? '\n' : '\r';
    p = lineEnd + 1;
    if (p < end && *p == partner) ++p;
  }
}

template <typename Visit>
void LineBlock::forEachLine(Visit&& visit) const {
  if (segmentCount_ == 0) return;
  const char* const end = bytes_.get() + size_;
  const char* keyword = findKeyword(bytes_.get(), end);
  for (std::size_t i = 0; i < segmentCount_; ++i) {
    const Segment& segment = segments_[i];
    const char* begin = bytes_.get() + segment.begin;
    if (segment.text) {
      forEachPlainLine(std::string_view(begin, segment.length), keyword, end, visit);
      continue;
    }
    if (keyword < begin) keyword = findKeyword(begin, end);
    const char* lineEnd = begin + segment.length;
    visit(begin, static_cast<std::size_t>(segment.length), keyword < lineEnd ? keyword : nullptr);
  }
}

}  // namespace kestramo

#endif  // KESTRAMO_LOGS_LINE_EXAMINER_H_
