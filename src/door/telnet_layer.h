// The telnet protocol between the door and a caller's client on a socket:
// the caller's bytes with the protocol's commands taken out and answered,
// and the door's bytes put in the form telnet sends them. Every byte is the
// caller's and may be anything; nothing grows without bound. Pure.
#ifndef KESTRAMO_DOOR_TELNET_LAYER_H_
#define KESTRAMO_DOOR_TELNET_LAYER_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace kestramo {

class TelnetLayer {
 public:
  // What the door sends first on a telnet connection: that it echoes and
  // goes without go-ahead, so that the client sends each key as it is
  // pressed and shows nothing of its own.
  static std::string opening();

  // Bytes as they came from the socket: the caller's data is appended to
  // data (a doubled 255 as one 255, CR NUL as CR), the door's answers to
  // the client's negotiation to replies. The layer takes it that opening()
  // was sent first: the client's agreement to it is taken without an
  // answer. A read may end anywhere, even inside a command; what it began
  // the next one finishes.
  void receive(std::string_view raw, std::string& data, std::string& replies);

  // The door's bytes as telnet sends them: 255 doubled and a CR that no LF
  // follows sent as CR NUL, a CR that ends bytes included (nothing is held
  // back for the next call).
  std::string send(std::string_view bytes);

 private:
  // Where the last byte left the protocol: data, after an IAC, after a
  // verb waiting for its option, or inside a subnegotiation.
  enum class Reading { kData, kCommand, kOption, kSub, kSubCommand };
  // An option's state on one side, kAsked while the door waits for the
  // answer to what it asked in opening(): that answer is taken, never
  // answered, so that no two ends keep agreeing with each other.
  enum class Option { kOff, kAsked, kOn };

  void takeCommand(unsigned char byte);
  void takeOption(unsigned char option, std::string& replies);

  Reading reading_ = Reading::kData;
  unsigned char verb_ = 0;
  // Bytes of the subnegotiation so far, up to its cap.
  std::size_t subLength_ = 0;
  // The last data byte was a CR: a NUL after it is the CR's own.
  bool afterCr_ = false;
  Option echo_ = Option::kAsked;           // the door echoes
  Option goAhead_ = Option::kAsked;        // the door suppresses go-ahead
  Option callerGoAhead_ = Option::kAsked;  // the client suppresses go-ahead
};

}  // namespace kestramo

#endif  // KESTRAMO_DOOR_TELNET_LAYER_H_
