// The door's loop on a scripted caller with a clock of the test's own:
// what is sent when, for keys, notices, endings, hang-ups and a paced line.
#include "door/door_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/telnet_layer.h"

namespace kestramo {
namespace {

// What happens on the caller's side at a moment of the test's clock.
struct Event {
  // On the clock's own scale, in milliseconds from the caller's start. A script must list its
  // events in time order, as they are taken one after another.
  std::uint64_t at = 0;
  enum class Kind { kBytes, kHangUp, kSignal } kind = Kind::kBytes;
  std::string bytes;
};

Event bytesAt(std::uint64_t at, std::string bytes) { return {at, Event::Kind::kBytes, bytes}; }
Event hangUpAt(std::uint64_t at) { return {at, Event::Kind::kHangUp, {}}; }
Event signalAt(std::uint64_t at) { return {at, Event::Kind::kSignal, {}}; }

// A caller whose waits pass on the test's clock: a wait ends early only for
// the next event. Every send is noted with its time.
class ScriptedCaller final : public CallerConnection {
 public:
  // The second argument is how many bytes the line takes before it fails, which places a hang-up
  // inside a chosen screen.
  ScriptedCaller(std::vector<Event> events, std::size_t acceptedBytes)
      : events_(std::move(events)), accepted_(acceptedBytes) {}

  Arrival receive(int milliseconds, std::string& bytes) override {
    // Holds for every wait the loop asks for: a negative one would mean a due time already past,
    // and a longer one would put off the look at the clock and the signals.
    EXPECT_GE(milliseconds, 0);
    EXPECT_LE(milliseconds, kLongestWaitMilliseconds);
    ++waits_;
    if (gone_) return Arrival::kGone;
    // An event exactly at the end of the wait still counts as arriving within it.
    if (next_ < events_.size() && events_[next_].at <= now_ + milliseconds) {
      const Event& event = events_[next_++];
      // An event can be older than the clock, for instance when two share a moment. The clock must
      // not run backwards for it.
      now_ = std::max(now_, event.at);
      switch (event.kind) {
        case Event::Kind::kBytes:
          bytes += event.bytes;
          return Arrival::kBytes;
        case Event::Kind::kHangUp:
          gone_ = true;
          return Arrival::kGone;
        // A signal brings no bytes and no hang-up, so the loop can learn of it only by asking
        // endAsked after the wait.
        case Event::Kind::kSignal:
          signalled_ = true;
          return Arrival::kNothingYet;
      }
    }
    // A quiet wait uses up its whole length. Without this step the clock would stand still and the
    // loop would never reach a notice or an end.
    now_ += static_cast<std::uint64_t>(milliseconds);
    return Arrival::kNothingYet;
  }

  bool send(std::string_view bytes) override {
    // Catches a farewell or any other write after a hang-up or a signal, in every test that uses
    // this caller.
    EXPECT_FALSE(gone_ || signalled_) << "sent after the caller was gone: " << bytes;
    if (gone_) return false;
    // The part that still fits is noted before the line fails. With 6 bytes accepted, MENU takes 4
    // and the answer [x] leaves only "[x" in the transcript.
    const std::size_t taken = std::min(bytes.size(), accepted_);
    accepted_ -= taken;
    sends_.push_back({now_, std::string(bytes.substr(0, taken))});
    if (taken < bytes.size()) gone_ = true;
    return !gone_;
  }

  std::uint64_t monotonicMilliseconds() override { return now_; }
  bool endAsked() override { return signalled_; }

  struct Send {
    std::uint64_t at;
    std::string bytes;
  };
  const std::vector<Send>& sends() const { return sends_; }
  // Each send as "time:bytes|".
  std::string transcript() const {
    std::string text;
    for (const Send& send : sends_) text += std::to_string(send.at) + ":" + send.bytes + "|";
    return text;
  }
  std::uint64_t now() const { return now_; }
  int waits() const { return waits_; }

 private:
  std::vector<Event> events_;
  std::size_t next_ = 0;
  std::size_t accepted_;
  std::uint64_t now_ = 0;
  bool gone_ = false;
  bool signalled_ = false;
  std::vector<Send> sends_;
  int waits_ = 0;
};

// Screens that say what they were asked for.
class ScriptedScreens final : public DoorScreens {
 public:
  explicit ScriptedScreens(std::string first = "MENU") : first_(std::move(first)) {}
  std::string open() override { return first_; }
  std::string press(const CallerKey& key) override {
    // The loop asks over() only after sending this key's screen, so [Q] comes before the farewell
    // in the transcripts.
    if (key.name == CallerKey::Name::kCharacter && (key.character == 'Q' || key.character == 'q')) {
      over_ = true;
    }
    switch (key.name) {
      case CallerKey::Name::kCharacter:
        return std::string("[") + key.character + "]";
      case CallerKey::Name::kEscape:
        return "[ESC]";
      case CallerKey::Name::kUp:
        return "[UP]";
      default:
        return "[KEY]";
    }
  }
  bool over() const override { return over_; }
  std::string notice(DoorSession::Notice which) override {
    return which == DoorSession::Notice::kIdleSoon ? "<idle soon>" : "<time soon>";
  }
  std::string farewell(DoorSession::Ending why) override {
    return why == DoorSession::Ending::kLeft   ? "<bye>"
           : why == DoorSession::Ending::kIdle ? "<bye idle>"
                                               : "<bye time>";
  }

 private:
  std::string first_;
  bool over_ = false;
};

// Neither telnet nor a baud rate is set, so each screen goes out whole in one send and the
// transcripts can be read against the clock directly.
DoorCall plainCall(std::int64_t secondsLeft, int idleSeconds) {
  DoorCall call;
  call.secondsLeft = secondsLeft;
  call.idleSeconds = idleSeconds;
  return call;
}

// Each row gives a script, a byte limit, the expected end and everything sent with its time. The
// times follow from the limits: with 120 idle seconds the notice is due at 60000 and the end at
// 120000, and a key at 70000 moves them to 130000 and 190000. A lone ESC at 1000 becomes a key at
// 1250, and the 300 idle seconds run from there to 301250. When both limits fall on 100000, the
// caller's time is tested first and decides the end.
TEST(DoorLoopTest, KeysNoticesAndEndings) {
  // More bytes than any row sends, so the line never fails by itself.
  constexpr std::size_t kAll = std::string::npos;
  const struct {
    const char* name;
    DoorCall call;
    std::vector<Event> events;
    std::size_t acceptedBytes;
    DoorEnd end;
    std::string transcript;
  } cases[] = {
      {"Q leaves with the farewell",
       plainCall(3600, 300),
       {bytesAt(1000, "xQ")},
       kAll,
       DoorEnd::kLeft,
       "0:MENU|1000:[x]|1000:[Q]|1000:<bye>|"},
      {"keys after Q are not read",
       plainCall(3600, 300),
       {bytesAt(1000, "Qx")},
       kAll,
       DoorEnd::kLeft,
       "0:MENU|1000:[Q]|1000:<bye>|"},
      {"idle: a notice a minute before the end",
       plainCall(3600, 120),
       {},
       kAll,
       DoorEnd::kIdle,
       "0:MENU|60000:<idle soon>|120000:<bye idle>|"},
      {"a key starts the idle time again, and its notice",
       plainCall(3600, 120),
       {bytesAt(70000, "x")},
       kAll,
       DoorEnd::kIdle,
       "0:MENU|60000:<idle soon>|70000:[x]|130000:<idle soon>|190000:<bye idle>|"},
      {"an idle time of a minute or less is noticed at once",
       plainCall(3600, 30),
       {},
       kAll,
       DoorEnd::kIdle,
       "0:MENU|0:<idle soon>|30000:<bye idle>|"},
      {"time left: a notice a minute before, whatever the keys",
       plainCall(90, 300),
       {bytesAt(40000, "x")},
       kAll,
       DoorEnd::kTimeUp,
       "0:MENU|30000:<time soon>|40000:[x]|90000:<bye time>|"},
      {"under a minute left is noticed at once",
       plainCall(20, 300),
       {},
       kAll,
       DoorEnd::kTimeUp,
       "0:MENU|0:<time soon>|20000:<bye time>|"},
      {"time up before idle",
       plainCall(100, 100),
       {},
       kAll,
       DoorEnd::kTimeUp,
       "0:MENU|40000:<time soon>|40000:<idle soon>|100000:<bye time>|"},
      {"a hang-up ends it without a word",
       plainCall(3600, 300),
       {bytesAt(1000, "x"), hangUpAt(5000), bytesAt(5500, "y")},
       kAll,
       DoorEnd::kGone,
       "0:MENU|1000:[x]|"},
      {"SIGHUP ends it without a word",
       plainCall(3600, 300),
       {signalAt(5000), bytesAt(5000, "Q")},
       kAll,
       DoorEnd::kGone,
       "0:MENU|"},
      {"a hang-up in the middle of the first screen",
       plainCall(3600, 300),
       {},
       2,
       DoorEnd::kGone,
       "0:ME|"},
      {"a hang-up in the middle of a key's screen",
       plainCall(3600, 300),
       {bytesAt(1000, "x")},
       6,
       DoorEnd::kGone,
       "0:MENU|1000:[x|"},
      {"a write refused at the farewell still ends as it would",
       plainCall(3600, 300),
       {bytesAt(1000, "Q")},
       8,
       DoorEnd::kLeft,
       "0:MENU|1000:[Q]|1000:<|"},
      {"a lone ESC is a key once its wait is over",
       plainCall(3600, 300),
       {bytesAt(1000, "\x1b")},
       kAll,
       DoorEnd::kIdle,
       "0:MENU|1250:[ESC]|241250:<idle soon>|301250:<bye idle>|"},
      {"an arrow's bytes within the wait are one key",
       plainCall(3600, 300),
       {bytesAt(1000, "\x1b"), bytesAt(1200, "[A"), bytesAt(2000, "Q")},
       kAll,
       DoorEnd::kLeft,
       "0:MENU|1200:[UP]|2000:[Q]|2000:<bye>|"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // Caller and screens are made anew for each row, so every script starts at 0 with no key
    // pressed.
    ScriptedCaller caller(row.events, row.acceptedBytes);
    ScriptedScreens screens;
    // The end and the transcript are checked separately: a farewell cut off after its first byte
    // still ends as kLeft, because the loop does not look at whether the farewell arrived.
    EXPECT_EQ(runDoorLoop(screens, caller, row.call), row.end);
    EXPECT_EQ(caller.transcript(), row.transcript);
  }
}

// A hang-up or a stop is seen within a second whatever the door waits for.
TEST(DoorLoopTest, HangUpIsSeenWithinASecondOfAnyWait) {
  // The moments lie in the first wait, on both sides of a minute and after the idle notice at
  // 240000. All come before the idle end at 300000, so only the hang-up can end the loop.
  for (const std::uint64_t at : {1u, 999u, 59999u, 60001u, 250000u}) {
    ScriptedCaller caller({hangUpAt(at)}, std::string::npos);
    ScriptedScreens screens;
    EXPECT_EQ(runDoorLoop(screens, caller, plainCall(3600, 300)), DoorEnd::kGone);
    EXPECT_LE(caller.now(), at + 1000);
  }
}

DoorCall pacedCall(std::int64_t baud) {
  DoorCall call = plainCall(3600, 300);
  call.baud = baud;
  return call;
}

TEST(DoorLoopTest, OutputKeepsToTheLineSpeedInSlices) {
  // 2400 bits a second: 240 bytes a second, in slices of a tenth of that.
  ScriptedCaller caller({bytesAt(500, "Q")}, std::string::npos);
  // 480 bytes at 240 a second last two seconds, which makes 20 slices of 24 bytes.
  ScriptedScreens screens(std::string(480, 'm'));
  EXPECT_EQ(runDoorLoop(screens, caller, pacedCall(2400)), DoorEnd::kLeft);
  const auto& sends = caller.sends();
  ASSERT_EQ(sends.size(), 22u);  // 20 slices, then Q's screen and the farewell
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < 20; ++i) {
    EXPECT_EQ(sends[i].bytes, std::string(24, 'm'));
    // A slice's due time is reckoned from the start of the screen and the bytes sent so far, so
    // rounding does not add up: after 24 bytes it is 100, after 48 it is 200.
    EXPECT_EQ(sends[i].at, i * 100);
    total += sends[i].bytes.size();
  }
  EXPECT_EQ(total, 480u);
  // Q came during the screen, and is answered once it is out.
  EXPECT_EQ(sends[20].at, 2000u);
  // The Q typed at 500 arrived in a wait between two slices and was put aside. It is taken up only
  // after the wait that follows the last slice, which ends at 2000.
  EXPECT_EQ(sends[20].bytes, "[Q]");
}

TEST(DoorLoopTest, HangUpDuringAPacedScreenEndsItWithinASecond) {
  // A screen of 100 seconds at 2400 bits a second; the caller hangs up
  // after three.
  for (const Event& end : {hangUpAt(3000), signalAt(3000)}) {
    // The two endings reach the paced write by different ways: the hang-up as the result of a
    // wait, the signal through endAsked.
    ScriptedCaller caller({end}, std::string::npos);
    ScriptedScreens screens(std::string(24000, 'm'));
    EXPECT_EQ(runDoorLoop(screens, caller, pacedCall(2400)), DoorEnd::kGone);
    EXPECT_LE(caller.now(), 4000u);
    std::size_t sent = 0;
    for (const auto& send : caller.sends()) sent += send.bytes.size();
    // Four seconds' worth of bytes: the three before the hang-up and the one allowed for noticing
    // it.
    EXPECT_LE(sent, 240u * 4);
  }
}

TEST(DoorLoopTest, ATelnetCallStartsWithTheOpeningAndSendsInTelnetsForm) {
  DoorCall call = plainCall(3600, 300);
  call.telnet = true;
  // The screen holds byte 255 and a CR with no LF after it; the caller
  // sends a doubled 255 (no key) and Q.
  ScriptedCaller caller({bytesAt(1000, "\xff\xffQ")}, std::string::npos);
  ScriptedScreens screens("A\xff\rB");
  EXPECT_EQ(runDoorLoop(screens, caller, call), DoorEnd::kLeft);
  // A fresh layer stands in the same state as the loop's own before its first screen, so it gives
  // the same bytes for it. The answers to Q hold neither 255 nor CR and are written out as they
  // are.
  TelnetLayer layer;
  const std::string expected =
      "0:" + TelnetLayer::opening() + "|0:" + layer.send("A\xff\rB") + "|1000:[Q]|1000:<bye>|";
  EXPECT_EQ(caller.transcript(), expected);
  // The expected text is itself made by the layer, so this checks apart from it that 255 is
  // doubled.
  EXPECT_NE(expected.find("A\xff\xff\r"), std::string::npos);
}

TEST(DoorLoopTest, TheUpdatingScreenWaitsForAKeyOrTenSeconds) {
  {
    ScriptedCaller caller({bytesAt(4000, "x")}, std::string::npos);
    EXPECT_EQ(showUpdatingScreen("BUSY", caller, plainCall(3600, 300)), DoorEnd::kLeft);
    // The key ends the wait at once but is not answered, and no farewell follows.
    EXPECT_EQ(caller.transcript(), "0:BUSY|");
    EXPECT_EQ(caller.now(), 4000u);
  }
  {
    ScriptedCaller caller({}, std::string::npos);
    EXPECT_EQ(showUpdatingScreen("BUSY", caller, plainCall(3600, 300)), DoorEnd::kIdle);
    // The caller has 3600 seconds left, so the limit of ten seconds is the shorter one and
    // decides.
    EXPECT_EQ(caller.now(), 10000u);
  }
  {
    ScriptedCaller caller({hangUpAt(2000)}, std::string::npos);
    EXPECT_EQ(showUpdatingScreen("BUSY", caller, plainCall(3600, 300)), DoorEnd::kGone);
    // Allows one longest wait after the hang-up at 2000, well short of the ten seconds the screen
    // would otherwise stay.
    EXPECT_LE(caller.now(), 3000u);
  }
}

}  // namespace
}  // namespace kestramo
