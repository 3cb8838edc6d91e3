// The telnet protocol between the door and a caller's client on a socket:
// the caller's bytes with the protocol's commands taken out and answered,
// and the door's bytes put in the form telnet sends them. Every byte is the
// caller's and may be anything; nothing grows without bound. Pure.
#ifndef KESTRAMO_DOOR_TELNET_LAYER_H_
#define KESTRAMO_DOOR_TELNET_LAYER_H_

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
  // the client's negotiation to replies.
  void receive(std::string_view raw, std::string& data, std::string& replies);

  // The door's bytes as telnet sends them: 255 doubled and a CR that no LF
  // follows sent as CR NUL.
  std::string send(std::string_view bytes);

 private:
  // The layer's state is its own to choose.
};

}  // namespace kestramo

#endif  // KESTRAMO_DOOR_TELNET_LAYER_H_
