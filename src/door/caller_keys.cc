#include "door/caller_keys.h"

namespace kestramo {

namespace {

constexpr char kEsc = '\x1b';

CallerKey named(CallerKey::Name name) { return CallerKey{name, 0}; }

bool isFinal(char byte) { return byte >= 0x40 && byte <= 0x7e; }
// A control sequence's parameter and intermediate bytes.
bool isInside(char byte) { return byte >= 0x20 && byte <= 0x3f; }

}  // namespace

void KeyDecoder::feed(std::string_view bytes, std::vector<CallerKey>& keys) {
  for (const char byte : bytes) take(byte, keys);
}

bool KeyDecoder::waiting() const { return heldLength_ > 0 || skipping_; }

// What waits is what its bytes are alone: ESC the Escape key, ESC [ and
// ESC O the Escape key and the letter typed after it; a sequence with more
// in it was nothing a caller types and is dropped.
void KeyDecoder::expire(std::vector<CallerKey>& keys) {
  if (heldLength_ >= 1 && heldLength_ <= 2) keys.push_back(named(CallerKey::Name::kEscape));
  if (heldLength_ == 2) keys.push_back(CallerKey{CallerKey::Name::kCharacter, held_[1]});
  heldLength_ = 0;
  skipping_ = false;
}

void KeyDecoder::take(char byte, std::vector<CallerKey>& keys) {
  if (skipping_) {
    if (isInside(byte)) return;
    skipping_ = false;
    if (isFinal(byte)) return;
  }
  if (heldLength_ > 0) {
    takeInSequence(byte, keys);
    return;
  }
  const bool afterCr = afterCr_;
  afterCr_ = false;
  // A terminal ends a line with CR, LF, CR LF or (telnet's) CR NUL: each is
  // one Enter, the LF or NUL after a CR belonging to the CR's.
  if (byte == '\r') {
    keys.push_back(named(CallerKey::Name::kEnter));
    afterCr_ = true;
  } else if (byte == '\n') {
    if (!afterCr) keys.push_back(named(CallerKey::Name::kEnter));
  } else if (byte == kEsc) {
    held_[0] = byte;
    heldLength_ = 1;
  } else if (byte == '\b' || byte == '\x7f') {
    keys.push_back(named(CallerKey::Name::kBackspace));
  } else if (byte >= 0x20 && byte <= 0x7e) {
    keys.push_back(CallerKey{CallerKey::Name::kCharacter, byte});
  }
  // Every other control and every byte from 128 up makes no key.
}

void KeyDecoder::takeInSequence(char byte, std::vector<CallerKey>& keys) {
  if (heldLength_ == 1) {
    if (byte == '[' || byte == 'O') {
      held_[heldLength_++] = byte;
      return;
    }
    // ESC ESC is the Escape key pressed, and a new ESC that may start a
    // sequence: so ESC ESC [ A is Escape and Up, as terminals send the
    // arrows with Alt held. ESC and any other byte is Escape, then the byte.
    keys.push_back(named(CallerKey::Name::kEscape));
    if (byte == kEsc) return;
    heldLength_ = 0;
    take(byte, keys);
    return;
  }
  if (isFinal(byte)) {
    finishSequence(byte, keys);
    heldLength_ = 0;
    return;
  }
  if (held_[1] == '[' && isInside(byte)) {
    if (heldLength_ < held_.size()) {
      held_[heldLength_++] = byte;
    } else {
      heldLength_ = 0;
      skipping_ = true;
    }
    return;
  }
  // A byte that cannot be in the sequence ends it unfinished; the byte is
  // the caller's next key (a CR typed after a broken sequence still counts).
  heldLength_ = 0;
  take(byte, keys);
}

void KeyDecoder::finishSequence(char final, std::vector<CallerKey>& keys) {
  using Name = CallerKey::Name;
  switch (final) {
    case 'A':
      keys.push_back(named(Name::kUp));
      return;
    case 'B':
      keys.push_back(named(Name::kDown));
      return;
    case 'C':
      keys.push_back(named(Name::kRight));
      return;
    case 'D':
      keys.push_back(named(Name::kLeft));
      return;
    case 'H':
      keys.push_back(named(Name::kHome));
      return;
    case 'F':
      keys.push_back(named(Name::kEnd));
      return;
    default:
      break;
  }
  if (final != '~' || held_[1] != '[') return;
  // ESC [ n ~, n up to the first ';' (modifiers after it are ignored).
  int number = 0;
  std::size_t at = 2;
  for (; at < heldLength_ && held_[at] >= '0' && held_[at] <= '9'; ++at) {
    if (number < 1000) number = number * 10 + (held_[at] - '0');
  }
  if (at == 2 || (at < heldLength_ && held_[at] != ';')) return;
  switch (number) {
    case 1:
    case 7:
      keys.push_back(named(Name::kHome));
      return;
    case 4:
    case 8:
      keys.push_back(named(Name::kEnd));
      return;
    case 5:
      keys.push_back(named(Name::kPageUp));
      return;
    case 6:
      keys.push_back(named(Name::kPageDown));
      return;
    default:
      return;
  }
}

}  // namespace kestramo
