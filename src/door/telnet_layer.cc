#include "door/telnet_layer.h"

namespace kestramo {

namespace {

constexpr unsigned char kIac = 255;
constexpr unsigned char kDont = 254;
constexpr unsigned char kDo = 253;
constexpr unsigned char kWont = 252;
constexpr unsigned char kWill = 251;
constexpr unsigned char kSb = 250;
constexpr unsigned char kSe = 240;
constexpr unsigned char kEcho = 1;
constexpr unsigned char kSuppressGoAhead = 3;

// A subnegotiation the door never asked for is skipped; one that runs on
// past this many bytes without its IAC SE is taken as ended, so a client
// cannot swallow the caller's keys for good.
constexpr std::size_t kLongestSubnegotiation = 1024;

void reply(std::string& replies, unsigned char verb, unsigned char option) {
  replies += static_cast<char>(kIac);
  replies += static_cast<char>(verb);
  replies += static_cast<char>(option);
}

}  // namespace

// WILL ECHO: the door draws every byte the caller sees, so the client must
// not show the keys itself. WILL SUPPRESS-GO-AHEAD and DO
// SUPPRESS-GO-AHEAD: the line is full duplex both ways, which with the
// door's echo makes clients send each key as it is pressed instead of a
// line at a time.
std::string TelnetLayer::opening() {
  return std::string{
      static_cast<char>(kIac), static_cast<char>(kWill), static_cast<char>(kEcho),
      static_cast<char>(kIac), static_cast<char>(kWill), static_cast<char>(kSuppressGoAhead),
      static_cast<char>(kIac), static_cast<char>(kDo),   static_cast<char>(kSuppressGoAhead)};
}

void TelnetLayer::receive(std::string_view raw, std::string& data, std::string& replies) {
  for (const char c : raw) {
    const auto byte = static_cast<unsigned char>(c);
    switch (reading_) {
      case Reading::kData:
        if (byte == kIac) {
          reading_ = Reading::kCommand;
        } else if (afterCr_ && byte == 0) {
          afterCr_ = false;
        } else {
          data += c;
          afterCr_ = c == '\r';
        }
        break;
      case Reading::kCommand:
        takeCommand(byte);
        if (byte == kIac) {
          data += c;
          afterCr_ = false;
        }
        break;
      case Reading::kOption:
        takeOption(byte, replies);
        reading_ = Reading::kData;
        break;
      case Reading::kSub:
        if (byte == kIac) {
          reading_ = Reading::kSubCommand;
        } else if (++subLength_ > kLongestSubnegotiation) {
          reading_ = Reading::kData;
        }
        break;
      case Reading::kSubCommand:
        // IAC IAC is a 255 of the subnegotiation's own; IAC and any other
        // command ends it unfinished and is taken as that command.
        if (byte == kSe) {
          reading_ = Reading::kData;
        } else if (byte == kIac) {
          reading_ = ++subLength_ > kLongestSubnegotiation ? Reading::kData : Reading::kSub;
        } else {
          takeCommand(byte);
        }
        break;
    }
  }
}

// The command after an IAC; the commands that are not negotiation (NOP,
// go-ahead, are-you-there and the rest) carry nothing the door uses.
void TelnetLayer::takeCommand(unsigned char byte) {
  if (byte == kWill || byte == kWont || byte == kDo || byte == kDont) {
    verb_ = byte;
    reading_ = Reading::kOption;
  } else if (byte == kSb) {
    subLength_ = 0;
    reading_ = Reading::kSub;
  } else {
    reading_ = Reading::kData;
  }
}

// Only a change of an option's state is answered: a request for the state
// it is in, or the answer to what the door asked, is not, so that two ends
// never keep answering each other. The door does ECHO and SUPPRESS-GO-AHEAD
// and wants the client to suppress go-ahead; every other option is refused
// (the client's echo among them, which would send the door's screens back).
void TelnetLayer::takeOption(unsigned char option, std::string& replies) {
  const bool asksTheDoor = verb_ == kDo || verb_ == kDont;
  const bool enable = verb_ == kDo || verb_ == kWill;
  Option* state = nullptr;
  if (asksTheDoor && option == kEcho) state = &echo_;
  if (asksTheDoor && option == kSuppressGoAhead) state = &goAhead_;
  if (!asksTheDoor && option == kSuppressGoAhead) state = &callerGoAhead_;
  const unsigned char yes = asksTheDoor ? kWill : kDo;
  const unsigned char no = asksTheDoor ? kWont : kDont;
  if (state == nullptr) {
    if (enable) reply(replies, no, option);
    return;
  }
  const Option wanted = enable ? Option::kOn : Option::kOff;
  if (*state == Option::kOff && enable) reply(replies, yes, option);
  if (*state == Option::kOn && !enable) reply(replies, no, option);
  *state = wanted;
}

// A CR that ends the bytes of one call is sent as CR NUL at once rather
// than held for what follows: the door's screens must not wait, and an LF
// in the next call makes CR NUL LF, which every client shows as CR LF.
std::string TelnetLayer::send(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8 + 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    out += c;
    if (static_cast<unsigned char>(c) == kIac) out += c;
    if (c == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) out += '\0';
  }
  return out;
}

}  // namespace kestramo
