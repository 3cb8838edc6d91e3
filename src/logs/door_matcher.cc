#include "logs/door_matcher.h"

#include <cstring>

#include "text/byte_scan.h"
#include "text/text_ops.h"

namespace kestramo {

// Every program file name holds a "." (the configuration appends ".BAT" to
// one without), and a name that occurs in the text puts its first "." on a
// "." of the text. So only the text's points are visited, and at each only
// the names whose byte before the point matches the text's are compared.
// Upper-casing never makes or moves a point.

DoorMatcher::DoorMatcher() : upper_(std::make_unique_for_overwrite<char[]>(kMaxTextLength)) {}

DoorMatcher::~DoorMatcher() = default;

void DoorMatcher::build(const StatsConfig& config) {
  sourceNames_.clear();
  names_.clear();
  buckets_.clear();
  dotFirst_.clear();
  dotless_.clear();
  std::array<std::vector<Entry>, 256> byPrevious;
  for (int door = 1; door <= static_cast<int>(config.doorCount); ++door) {
    const std::string& name = config.DoorTable[static_cast<std::size_t>(door)].searchName;
    sourceNames_.push_back(name);
    Entry entry{static_cast<std::uint32_t>(names_.size()), static_cast<std::uint16_t>(name.size()),
                0, static_cast<std::uint8_t>(door)};
    names_ += name;
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos) {
      dotless_.push_back(entry);
      continue;
    }
    entry.dot = static_cast<std::uint16_t>(dot);
    if (dot == 0) {
      dotFirst_.push_back(entry);
    } else {
      byPrevious[static_cast<unsigned char>(name[dot - 1])].push_back(entry);
    }
  }
  for (std::size_t b = 0; b < byPrevious.size(); ++b) {
    bucketStart_[b] = static_cast<std::uint32_t>(buckets_.size());
    buckets_.insert(buckets_.end(), byPrevious[b].begin(), byPrevious[b].end());
  }
  bucketStart_[256] = static_cast<std::uint32_t>(buckets_.size());
}

bool DoorMatcher::builtFor(const StatsConfig& config) const {
  if (sourceNames_.size() != static_cast<std::size_t>(config.doorCount)) return false;
  for (std::size_t i = 0; i < sourceNames_.size(); ++i) {
    if (sourceNames_[i] != config.DoorTable[i + 1].searchName) return false;
  }
  return true;
}

// The text is compared as it stands, upper-casing each byte as it goes:
// the names are short, and most comparisons end at their first bytes.
bool DoorMatcher::matchesAt(const Entry& entry, const char* text, std::size_t dotIndex,
                            std::size_t textLength) const {
  if (dotIndex < entry.dot) return false;
  const std::size_t start = dotIndex - entry.dot;
  if (textLength - start < entry.length) return false;
  const char* name = names_.data() + entry.nameOffset;
  for (std::size_t i = 0; i < entry.length; ++i) {
    if (UpperLetter(text[start + i]) != name[i]) return false;
  }
  return true;
}

inline void DoorMatcher::matchPoint(const char* text, std::size_t at, std::size_t n,
                                    DoorSet& found) const {
  for (const Entry& entry : dotFirst_) {
    if (matchesAt(entry, text, at, n)) found.add(entry.door);
  }
  if (at == 0) return;
  const auto previous = static_cast<unsigned char>(UpperLetter(text[at - 1]));
  for (std::uint32_t i = bucketStart_[previous]; i < bucketStart_[previous + 1]; ++i) {
    if (matchesAt(buckets_[i], text, at, n)) found.add(buckets_[i].door);
  }
}

void DoorMatcher::match(std::string_view text, DoorSet& found) {
  const std::size_t n = text.size();
  // FindText finds nothing in an empty text, not even an empty name.
  if (n == 0 || sourceNames_.empty()) return;
  const char* const begin = text.data();
  const char* const end = begin + n;
  for (const char* dot = findByte(begin, end, '.'); dot != end; dot = findByte(dot + 1, end, '.')) {
    matchPoint(begin, static_cast<std::size_t>(dot - begin), n, found);
  }
  matchDotless(text, found);
}

void DoorMatcher::match(std::string_view text, const ByteMask128& points, std::size_t offset,
                        DoorSet& found) {
  const std::size_t n = text.size();
  if (n == 0 || sourceNames_.empty()) return;
  points.forEachFrom(offset, [&](std::size_t dot) {
    matchPoint(text.data(), dot - offset, n, found);
    return true;
  });
  matchDotless(text, found);
}

// Names without a point cannot come from KESTRAMO.DAT (".BAT" is added to
// them), so the upper-cased copy they need is rarely made.
void DoorMatcher::matchDotless(std::string_view text, DoorSet& found) {
  if (dotless_.empty()) return;
  const std::size_t n = text.size();
  upperCaseInto(text.data(), n, upper_.get());
  const std::string_view upper(upper_.get(), n);
  for (const Entry& entry : dotless_) {
    if (upper.find(std::string_view(names_).substr(entry.nameOffset, entry.length)) !=
        std::string_view::npos) {
      found.add(entry.door);
    }
  }
}

}  // namespace kestramo
