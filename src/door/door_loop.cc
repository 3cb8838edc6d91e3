#include "door/door_loop.h"

#include <algorithm>
#include <vector>

#include "door/telnet_layer.h"

namespace kestramo {

namespace {

// A drop file's time left is checked by its reader; this only keeps the
// arithmetic on it within the clock's range (a year is more than any call).
constexpr std::int64_t kLongestCallSeconds = 366LL * 24 * 60 * 60;

std::uint64_t millisecondsOf(std::int64_t seconds) {
  return static_cast<std::uint64_t>(std::clamp<std::int64_t>(seconds, 0, kLongestCallSeconds)) *
         1000u;
}

// The caller's side of the call: bytes in as keys, bytes out in telnet's
// form and at the line's speed.
class CallerSide {
 public:
  CallerSide(CallerConnection& connection, const DoorCall& call)
      : connection_(connection), call_(call) {}

  std::uint64_t now() { return connection_.monotonicMilliseconds(); }
  bool gone() {
    if (connection_.endAsked()) gone_ = true;
    return gone_;
  }

  // The telnet opening, sent before anything else on a socket.
  bool open() {
    if (!call_.telnet) return true;
    return sendNow(TelnetLayer::opening());
  }

  // The door's bytes to the caller; false once the caller is gone.
  bool deliver(std::string_view bytes) {
    if (bytes.empty()) return !gone();
    if (!call_.telnet) return paced(bytes);
    return paced(telnet_.send(bytes));
  }

  // Waits until due at most for the caller's bytes and turns them into
  // keys; a lone ESC becomes a key once its wait is over. False once the
  // caller is gone.
  bool collect(std::uint64_t due, std::vector<CallerKey>& keys) {
    if (gone()) return false;
    std::uint64_t current = now();
    if (decoder_.waiting()) {
      const std::uint64_t escapeDue = lastByte_ + KeyDecoder::kEscapeWaitMilliseconds;
      if (current >= escapeDue) {
        decoder_.expire(keys);
        return true;
      }
      due = std::min(due, escapeDue);
    }
    std::string raw = std::move(early_);
    early_.clear();
    if (raw.empty()) {
      const std::uint64_t wait = due > current ? due - current : 0;
      const int milliseconds =
          static_cast<int>(std::min<std::uint64_t>(wait, kLongestWaitMilliseconds));
      if (connection_.receive(milliseconds, raw) == CallerConnection::Arrival::kGone) {
        gone_ = true;
        return false;
      }
      if (gone()) return false;
      current = now();
    }
    if (raw.empty()) return true;
    lastByte_ = current;
    std::string data;
    if (call_.telnet) {
      std::string replies;
      telnet_.receive(raw, data, replies);
      if (!replies.empty() && !sendNow(replies)) return false;
    } else {
      data = std::move(raw);
    }
    decoder_.feed(data, keys);
    return true;
  }

 private:
  bool sendNow(std::string_view bytes) {
    if (gone()) return false;
    if (!connection_.send(bytes)) gone_ = true;
    return !gone_;
  }

  // At baud / 10 bytes a second in slices of kPacingSliceMilliseconds,
  // waiting between them on the caller's side, so that a hang-up during a
  // long screen ends it; what the caller types meanwhile is kept.
  bool paced(std::string_view bytes) {
    const std::int64_t rate = call_.baud / 10;
    if (rate <= 0) return sendNow(bytes);
    const std::size_t slice =
        static_cast<std::size_t>(std::max<std::int64_t>(1, rate * kPacingSliceMilliseconds / 1000));
    const std::uint64_t start = now();
    std::uint64_t sent = 0;
    while (!bytes.empty()) {
      const std::size_t size = std::min(slice, bytes.size());
      if (!sendNow(bytes.substr(0, size))) return false;
      bytes.remove_prefix(size);
      sent += size;
      const std::uint64_t due = start + sent * 1000u / static_cast<std::uint64_t>(rate);
      for (std::uint64_t current = now(); current < due; current = now()) {
        const int wait =
            static_cast<int>(std::min<std::uint64_t>(due - current, kLongestWaitMilliseconds));
        if (connection_.receive(wait, early_) == CallerConnection::Arrival::kGone) {
          gone_ = true;
          return false;
        }
        if (gone()) return false;
      }
    }
    return true;
  }

  CallerConnection& connection_;
  const DoorCall& call_;
  TelnetLayer telnet_;
  KeyDecoder decoder_;
  std::uint64_t lastByte_ = 0;
  std::string early_;  // bytes that came during a paced write
  bool gone_ = false;
};

DoorEnd farewell(CallerSide& side, DoorScreens& screens, DoorEnd end) {
  const DoorSession::Ending why = end == DoorEnd::kIdle     ? DoorSession::Ending::kIdle
                                  : end == DoorEnd::kTimeUp ? DoorSession::Ending::kTimeUp
                                                            : DoorSession::Ending::kLeft;
  side.deliver(screens.farewell(why));
  return end;
}

}  // namespace

DoorEnd runDoorLoop(DoorScreens& screens, CallerConnection& connection, const DoorCall& call) {
  CallerSide side(connection, call);
  const std::uint64_t start = side.now();
  if (!side.open() || !side.deliver(screens.open())) return DoorEnd::kGone;
  const std::uint64_t timeEnd = start + millisecondsOf(call.secondsLeft);
  const std::uint64_t notice = millisecondsOf(kNoticeSeconds);
  const std::uint64_t idle = millisecondsOf(call.idleSeconds);
  const std::uint64_t timeNotice = timeEnd - std::min(notice, timeEnd - start);
  bool timeWarned = false;
  std::uint64_t lastKey = side.now();
  bool idleWarned = false;
  std::vector<CallerKey> keys;
  for (;;) {
    if (side.gone()) return DoorEnd::kGone;
    const std::uint64_t now = side.now();
    const std::uint64_t idleEnd = lastKey + idle;
    const std::uint64_t idleNotice = idleEnd - std::min(notice, idle);
    if (now >= timeEnd) return farewell(side, screens, DoorEnd::kTimeUp);
    if (now >= idleEnd) return farewell(side, screens, DoorEnd::kIdle);
    if (!timeWarned && now >= timeNotice) {
      timeWarned = true;
      if (!side.deliver(screens.notice(DoorSession::Notice::kTimeSoon))) return DoorEnd::kGone;
      continue;
    }
    if (!idleWarned && now >= idleNotice) {
      idleWarned = true;
      if (!side.deliver(screens.notice(DoorSession::Notice::kIdleSoon))) return DoorEnd::kGone;
      continue;
    }
    std::uint64_t due = std::min(timeEnd, idleEnd);
    if (!timeWarned) due = std::min(due, timeNotice);
    if (!idleWarned) due = std::min(due, idleNotice);
    keys.clear();
    if (!side.collect(due, keys)) return DoorEnd::kGone;
    for (const CallerKey& key : keys) {
      lastKey = side.now();
      idleWarned = false;
      if (!side.deliver(screens.press(key))) return DoorEnd::kGone;
      if (screens.over()) return farewell(side, screens, DoorEnd::kLeft);
    }
  }
}

DoorEnd showUpdatingScreen(std::string_view screen, CallerConnection& connection,
                           const DoorCall& call) {
  CallerSide side(connection, call);
  const std::uint64_t start = side.now();
  if (!side.open() || !side.deliver(screen)) return DoorEnd::kGone;
  const std::uint64_t end =
      start + std::min(millisecondsOf(kUpdatingSeconds), millisecondsOf(call.secondsLeft));
  std::vector<CallerKey> keys;
  while (side.now() < end) {
    if (!side.collect(end, keys)) return DoorEnd::kGone;
    if (!keys.empty()) return DoorEnd::kLeft;
  }
  return DoorEnd::kIdle;
}

}  // namespace kestramo
