// The door's caller, as the host connects the door to one: bytes from the
// caller with a bounded wait, bytes to the caller, the time, and whether
// the host was told to end the door (the line hung up, the board stopped
// it). The door's loop keeps all of its rules on this one interface, so a
// test drives it with a scripted caller and a clock of its own.
#ifndef KESTRAMO_PLATFORM_CALLER_CONNECTION_H_
#define KESTRAMO_PLATFORM_CALLER_CONNECTION_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "text/status.h"

namespace kestramo {

class CallerConnection {
 public:
  virtual ~CallerConnection() = default;

  enum class Arrival {
    kBytes,       // some bytes were appended
    kNothingYet,  // the wait passed, or the host told the door to end
    kGone,        // the caller is gone: end of input, a read error, a hang-up
  };
  // Waits at most milliseconds (0: only looks) for the caller's bytes and
  // appends those that came. A signal to end the door cuts the wait short.
  virtual Arrival receive(int milliseconds, std::string& bytes) = 0;
  // All of bytes, as they are; false once the caller is gone, and from then
  // on.
  virtual bool send(std::string_view bytes) = 0;
  // A clock that never goes back, in milliseconds from an arbitrary start.
  virtual std::uint64_t monotonicMilliseconds() = 0;
  // True once the host was told to end the door (SIGHUP, SIGTERM, the
  // console closing): the caller is then treated as gone.
  virtual bool endAsked() = 0;
};

// Which connection the board handed the door.
struct CallerLine {
  enum class Kind {
    kStandardStreams,  // the caller's bytes on standard input and output, as they are
    kSocket,           // an inherited socket: a descriptor on POSIX, a SOCKET on Windows
    kConsole,          // the console the door was started on, for the sysop
  };
  Kind kind = Kind::kStandardStreams;
  std::int64_t handle = -1;  // kSocket only
};

// The host's connection of that kind. A console is put in the mode a door
// needs (each key as it is pressed, nothing echoed, the door's bytes drawn
// in code page 437) and put back when the connection is destroyed or a
// signal ends the process; a door asked for the console without one (its
// streams redirected) reads and writes its standard streams instead.
// Refused, with the reason in words: a socket handle that is not an open
// socket ("handle 7 is not an open socket").
Status makeCallerConnection(const CallerLine& line, std::unique_ptr<CallerConnection>& connection);

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_CALLER_CONNECTION_H_
