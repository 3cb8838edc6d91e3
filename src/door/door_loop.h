// The door's hold on one call, from the first screen to the last byte:
// the caller's bytes through telnet (on a socket) into keys and keys into
// screens, the caller's time left and the idle time with a notice a minute
// before each ends the door, and a caller who is gone noticed within a
// second, a long paced write included. Everything it knows of the host
// comes through the connection, its clock included.
#ifndef KESTRAMO_DOOR_DOOR_LOOP_H_
#define KESTRAMO_DOOR_DOOR_LOOP_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "door/caller_keys.h"
#include "door/door_session.h"
#include "platform/caller_connection.h"

namespace kestramo {

// What the loop shows: the caller's DoorSession in the program.
class DoorScreens {
 public:
  virtual ~DoorScreens() = default;
  virtual std::string open() = 0;
  virtual std::string press(const CallerKey& key) = 0;
  virtual bool over() const = 0;
  virtual std::string notice(DoorSession::Notice which) = 0;
  virtual std::string farewell(DoorSession::Ending why) = 0;
};

class SessionScreens final : public DoorScreens {
 public:
  explicit SessionScreens(DoorSession& session) : session_(session) {}
  std::string open() override { return session_.open(); }
  std::string press(const CallerKey& key) override { return session_.press(key); }
  bool over() const override { return session_.over(); }
  std::string notice(DoorSession::Notice which) override { return session_.notice(which); }
  std::string farewell(DoorSession::Ending why) override { return session_.farewell(why); }

 private:
  DoorSession& session_;
};

// The call as the drop file and the command line describe it.
struct DoorCall {
  bool telnet = false;           // a socket: the telnet layer between
  std::int64_t baud = 0;         // paced to baud / 10 bytes a second; 0: unpaced
  std::int64_t secondsLeft = 0;  // the caller's time
  int idleSeconds = 300;
};

// The idle and time notices come this long before their end, or at once
// when the time is shorter.
inline constexpr int kNoticeSeconds = 60;
// A paced write looks for a hang-up at least this often.
inline constexpr int kPacingSliceMilliseconds = 100;
// The longest a wait goes without looking at the clock and the host's
// signals.
inline constexpr int kLongestWaitMilliseconds = 1000;
// How long the screen of a store being written stays without a key.
inline constexpr int kUpdatingSeconds = 10;

enum class DoorEnd {
  kLeft,    // the caller pressed Q (or a key on the updating screen)
  kIdle,    // no key for the idle time
  kTimeUp,  // the caller's time is spent
  kGone,    // the caller hung up, or the host was told to end the door
};

// The call from the first screen to its end; the farewell is sent for
// every end but kGone, after which nothing is written.
DoorEnd runDoorLoop(DoorScreens& screens, CallerConnection& connection, const DoorCall& call);

// The one screen shown when the statistics could not be read because they
// are being updated; the door then ends after a key or kUpdatingSeconds
// (or the caller's time, when that is shorter).
DoorEnd showUpdatingScreen(std::string_view screen, CallerConnection& connection,
                           const DoorCall& call);

}  // namespace kestramo

#endif  // KESTRAMO_DOOR_DOOR_LOOP_H_
