// The doors of the table, indexed so that one pass over a line's search
// text finds every door named in it. A door is named when its upper-cased
// program file name occurs in the upper-cased text, as FindText would find
// it. Holds a copy of the names; build it again when the table changes.
#ifndef KESTRAMO_FAST_DOOR_MATCHER_H_
#define KESTRAMO_FAST_DOOR_MATCHER_H_

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/stats_config.h"
#include "fast/byte_scan.h"

namespace kestramo {

// Bit j stands for door j (1 to 99).
class DoorSet {
 public:
  void add(int door) { words_[door >> 6] |= std::uint64_t{1} << (door & 63); }
  bool contains(int door) const { return (words_[door >> 6] >> (door & 63)) & 1; }
  bool empty() const { return (words_[0] | words_[1]) == 0; }
  void addAll(const DoorSet& other) {
    words_[0] |= other.words_[0];
    words_[1] |= other.words_[1];
  }
  // Calls visit(door) for each door in the set, lowest number first.
  template <typename Visit>
  void forEach(Visit&& visit) const;

 private:
  std::array<std::uint64_t, 2> words_{};
};

class DoorMatcher {
 public:
  DoorMatcher();
  ~DoorMatcher();

  // Indexes the searchName of doors 1 to doorCount.
  void build(const StatsConfig& config);
  // True when build saw exactly these names.
  bool builtFor(const StatsConfig& config) const;
  // Adds to found every door named in text (the text as the line holds it;
  // the matcher upper-cases what it compares).
  void match(std::string_view text, DoorSet& found);
  // The same, with the text's points given: the text is the line's bytes
  // from offset on, and bit k of points is set when byte k of the line is
  // a ".".
  void match(std::string_view text, const ByteMask128& points, std::size_t offset, DoorSet& found);

 private:
  struct Entry {
    std::uint32_t nameOffset;  // into names_
    std::uint16_t length;
    std::uint16_t dot;  // index of the name's first "."
    std::uint8_t door;
    char first;  // the name's first byte, compared before the name is loaded
  };
  bool matchesAt(const Entry& entry, const char* text, std::size_t dotIndex,
                 std::size_t textLength) const;
  // The bytes after the first of the entry's name at at.
  bool restMatches(const Entry& entry, const char* at) const;
  void matchPoint(const char* text, std::size_t dotIndex, std::size_t textLength,
                  DoorSet& found) const;
  void matchDotless(std::string_view text, DoorSet& found);

  std::vector<std::string> sourceNames_;  // as given to build, door 1 first
  std::string names_;
  // For each byte of names_: 0xDF under a letter A to Z (the text may hold
  // it in either case), 0xFF under any other byte (the text must hold it).
  std::string careMasks_;
  // Names with a "." after their first byte, in groups: group b < 256
  // holds those whose "." is their second byte and b their first, and
  // pairGroup the others by the two bytes before their "."; group g is
  // buckets_[groupStart_[g], groupStart_[g + 1]).
  static constexpr std::size_t kPairGroups = 1024;
  static std::size_t pairGroup(unsigned char twoBefore, unsigned char oneBefore) {
    return 256 + (((std::size_t{twoBefore} << 4) ^ oneBefore) & (kPairGroups - 1));
  }
  std::array<std::uint32_t, 256 + kPairGroups + 1> groupStart_{};
  std::vector<Entry> buckets_;
  std::vector<Entry> dotFirst_;    // names that begin with "."
  std::vector<Entry> dotless_;     // names without any "."
  std::unique_ptr<char[]> upper_;  // the upper-cased text, for the names without a point
};

template <typename Visit>
void DoorSet::forEach(Visit&& visit) const {
  for (int word = 0; word < 2; ++word) {
    for (std::uint64_t bits = words_[word]; bits != 0; bits &= bits - 1) {
      visit(word * 64 + std::countr_zero(bits));
    }
  }
}

}  // namespace kestramo

#endif  // KESTRAMO_FAST_DOOR_MATCHER_H_
