#include "fast/door_matcher.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "fast/byte_scan.h"
#include "text/text_ops.h"

namespace kestramo {

// Every program file name holds a "." (the configuration appends ".BAT" to
// one without), and a name that occurs in the text puts its first "." on a
// "." of the text. So only the text's points are visited, and at each only
// the names whose two bytes before the point (one, for a name such as
// "X.BAT") fall in the same group as the text's are compared: on a large
// table many names share the byte before their point (GAME2.BAT,
// CHESS2.BAT). Upper-casing never makes or moves a point.

DoorMatcher::DoorMatcher() : upper_(std::make_unique_for_overwrite<char[]>(kMaxTextLength)) {}

DoorMatcher::~DoorMatcher() = default;

void DoorMatcher::build(const StatsConfig& config) {
  sourceNames_.clear();
  names_.clear();
  careMasks_.clear();
  buckets_.clear();
  dotFirst_.clear();
  dotless_.clear();
  std::vector<std::pair<std::size_t, Entry>> grouped;
  for (int door = 1; door <= static_cast<int>(config.doorCount); ++door) {
    const std::string& name = config.doorTable[static_cast<std::size_t>(door)].searchName;
    sourceNames_.push_back(name);
    Entry entry{static_cast<std::uint32_t>(names_.size()), static_cast<std::uint16_t>(name.size()),
                0, static_cast<std::uint8_t>(door), name.empty() ? '\0' : name[0]};
    names_ += name;
    for (const char byte : name) careMasks_ += byte >= 'A' && byte <= 'Z' ? '\xDF' : '\xFF';
    const std::size_t dot = name.find('.');
    // An upper-cased text holds no a to z, so such a name is never found;
    // leaving it out keeps the word comparison below exact.
    if (dot != std::string::npos &&
        std::any_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
      continue;
    }
    if (dot == std::string::npos) {
      dotless_.push_back(entry);
      continue;
    }
    entry.dot = static_cast<std::uint16_t>(dot);
    if (dot == 0) {
      dotFirst_.push_back(entry);
    } else if (dot == 1) {
      grouped.emplace_back(static_cast<unsigned char>(name[0]), entry);
    } else {
      grouped.emplace_back(pairGroup(static_cast<unsigned char>(name[dot - 2]),
                                     static_cast<unsigned char>(name[dot - 1])),
                           entry);
    }
  }
  std::stable_sort(grouped.begin(), grouped.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::size_t next = 0;
  for (std::size_t g = 0; g < groupStart_.size(); ++g) {
    groupStart_[g] = static_cast<std::uint32_t>(next);
    for (; next < grouped.size() && grouped[next].first == g; ++next) {
      buckets_.push_back(grouped[next].second);
    }
  }
}

bool DoorMatcher::builtFor(const StatsConfig& config) const {
  if (sourceNames_.size() != static_cast<std::size_t>(config.doorCount)) return false;
  for (std::size_t i = 0; i < sourceNames_.size(); ++i) {
    if (sourceNames_[i] != config.doorTable[i + 1].searchName) return false;
  }
  return true;
}

namespace {

std::uint64_t loadWord(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

}  // namespace

// A name of eight bytes or more is compared a word at a time, the last word
// ending at the name's end (it may go over bytes already compared), so
// nothing outside the name's place in the text is read. Under a letter of
// the name only the case bit may differ: the upper-cased text byte equals
// the letter just when the text byte is the letter in either case;
// elsewhere the bytes must be equal, as upper-casing changes only a to z
// and the names hold none.
inline bool DoorMatcher::restMatches(const Entry& entry, const char* at) const {
  const std::size_t length = entry.length;
  const char* const name = names_.data() + entry.nameOffset;
  if (length < 8) {
    for (std::size_t i = 1; i < length; ++i) {
      if (UpperLetter(at[i]) != name[i]) return false;
    }
    return true;
  }
  const char* const care = careMasks_.data() + entry.nameOffset;
  std::uint64_t differ = 0;
  for (std::size_t i = 1; i + 8 < length; i += 8) {
    differ |= (loadWord(at + i) ^ loadWord(name + i)) & loadWord(care + i);
  }
  const std::size_t last = length - 8;
  differ |= (loadWord(at + last) ^ loadWord(name + last)) & loadWord(care + last);
  return differ == 0;
}

// The first byte is compared alone, upper-cased: most candidates differ
// there, and only the others go on to the rest of the name.
inline bool DoorMatcher::matchesAt(const Entry& entry, const char* text, std::size_t dotIndex,
                                   std::size_t textLength) const {
  if (dotIndex < entry.dot) return false;
  const std::size_t start = dotIndex - entry.dot;
  if (textLength - start < entry.length) return false;
  if (UpperLetter(text[start]) != entry.first) return false;
  return restMatches(entry, text + start);
}

inline void DoorMatcher::matchPoint(const char* text, std::size_t at, std::size_t n,
                                    DoorSet& found) const {
  for (const Entry& entry : dotFirst_) {
    if (matchesAt(entry, text, at, n)) found.add(entry.door);
  }
  if (at == 0) return;
  const auto previous = static_cast<unsigned char>(UpperLetter(text[at - 1]));
  for (std::uint32_t i = groupStart_[previous]; i < groupStart_[previous + 1]; ++i) {
    if (matchesAt(buckets_[i], text, at, n)) found.add(buckets_[i].door);
  }
  if (at == 1) return;
  const std::size_t pair =
      pairGroup(static_cast<unsigned char>(UpperLetter(text[at - 2])), previous);
  for (std::uint32_t i = groupStart_[pair]; i < groupStart_[pair + 1]; ++i) {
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
  if (!dotless_.empty()) matchDotless(text, found);
}

void DoorMatcher::match(std::string_view text, const ByteMask128& points, std::size_t offset,
                        DoorSet& found) {
  const std::size_t n = text.size();
  if (n == 0 || sourceNames_.empty()) return;
  points.forEachFrom(offset, [&](std::size_t dot) {
    matchPoint(text.data(), dot - offset, n, found);
    return true;
  });
  if (!dotless_.empty()) matchDotless(text, found);
}

// Names without a point cannot come from KESTRAMO.DAT (".BAT" is added to
// them), so the upper-cased copy they need is rarely made.
void DoorMatcher::matchDotless(std::string_view text, DoorSet& found) {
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
