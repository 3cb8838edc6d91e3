// The caller's keys from the bytes a terminal sends: letters as they are,
// and the sequences ANSI terminals send for the arrows and the paging keys.
// A lone ESC is a key of its own once no more bytes came within a short
// wait, so the decoder holds an unfinished sequence until told the wait
// is over. Every byte is the caller's and may be anything. Pure.
#ifndef KESTRAMO_DOOR_CALLER_KEYS_H_
#define KESTRAMO_DOOR_CALLER_KEYS_H_

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace kestramo {

struct CallerKey {
  enum class Name {
    kCharacter,  // character holds a printable ASCII byte, 32 to 126
    kEnter,
    kEscape,
    kBackspace,
    kUp,
    kDown,
    kLeft,
    kRight,
    kPageUp,
    kPageDown,
    kHome,
    kEnd,
  };
  Name name = Name::kCharacter;
  char character = 0;
  bool operator==(const CallerKey&) const = default;
};

class KeyDecoder {
 public:
  // How long an ESC waits for the rest of its sequence.
  static constexpr int kEscapeWaitMilliseconds = 250;

  // Appends the keys that bytes complete; bytes that make no key are
  // dropped.
  void feed(std::string_view bytes, std::vector<CallerKey>& keys);
  // True while an ESC or a sequence waits for more bytes.
  bool waiting() const;
  // No byte came within kEscapeWaitMilliseconds: what waits is given as the
  // keys it is by itself (a lone ESC is kEscape; ESC [ and ESC O are kEscape
  // and the letter; a sequence with more in it is dropped). ESC ESC needs no
  // wait: the first is kEscape at once, the second waits in its turn.
  void expire(std::vector<CallerKey>& keys);

 private:
  // An unfinished sequence is held in a fixed buffer: a sequence longer
  // than it is dropped whole (the rest of it skipped up to its final byte),
  // so that no caller can make the decoder grow.
  static constexpr std::size_t kLongestSequence = 16;

  void take(char byte, std::vector<CallerKey>& keys);
  void takeInSequence(char byte, std::vector<CallerKey>& keys);
  void finishSequence(char final, std::vector<CallerKey>& keys);

  std::array<char, kLongestSequence> held_{};
  std::size_t heldLength_ = 0;
  // The sequence outgrew held_; its bytes are dropped up to its final one.
  bool skipping_ = false;
  // The last byte was a CR, which gave its Enter already: an LF or a NUL
  // right after it belongs to the same key.
  bool afterCr_ = false;
};

}  // namespace kestramo

#endif  // KESTRAMO_DOOR_CALLER_KEYS_H_
