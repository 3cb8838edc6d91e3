// The built kestramo-door on a socket it inherits, as a board hands one
// over with DOOR32.SYS: a scripted telnet client on the other end of a
// socket pair sends negotiation, keys and byte 255, and the door's bytes
// are read as the client gets them. Also the door's refusal of a handle
// that is no socket, and its end when the client goes or the line hangs up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "child_run.h"
#include "door/telnet_layer.h"
#include "history_rows.h"
#include "test_support.h"

namespace kestramo::test_support {
namespace {

constexpr char kIac = '\xff';
constexpr char kDo = '\xfd';
constexpr char kWill = '\xfb';
constexpr char kWont = '\xfc';
constexpr char kDont = '\xfe';
constexpr char kTerminalType = 24;
constexpr char kUnknownOption = 99;

// A board with one day of history, recorded by the nightly run.
class DoorBoard {
 public:
  DoorBoard() {
    // Beta's name holds byte 255 (a no-break space in code page 437), which
    // telnet must send doubled.
    dir.write("KESTRAMO.DAT", boardConfiguration("LOGS") + "A,Alpha\r\nB,Be\xffta\r\n");
    dir.write("LOGS/SYSOP.LOG",
              crlfLines({"   Opened door A.BAT at 09:00", "   Opened door B.BAT at 10:00",
                         "   Opened door A.BAT at 21:00"}));
    const BinaryRun run = runBinary(dir.path(), {"--history", "history.db"});
    EXPECT_EQ(run.status, 0) << run.errors;
  }
  void dropFile(const std::string& handle) const {
    dir.write("DOOR32.SYS", crlfLines({"2", handle, "0", "Test Board", "1", "Jane Caller", "Jane",
                                       "10", "30", "1", "1"}));
  }
  ScratchDirectory dir;
};

// The client's end of a socket pair and the door started on the other.
class TelnetCall {
 public:
  explicit TelnetCall(const DoorBoard& board) {
    int pair[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    client_ = pair[0];
    ::fcntl(client_, F_SETFD, FD_CLOEXEC);
    board.dropFile(std::to_string(pair[1]));
    ChildOptions options;
    options.timeoutSeconds = 30;
    door_ = std::make_unique<ChildRun>(
        KESTRAMO_DOOR_BINARY, board.dir.path(),
        std::vector<std::string>{"--history", "history.db", "--idle", "20", "DOOR32.SYS"}, options);
    ::close(pair[1]);
  }
  ~TelnetCall() {
    if (client_ >= 0) ::close(client_);
  }

  void send(const std::string& bytes) const {
    EXPECT_EQ(::send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  // What the door sends until it has been quiet for quietMilliseconds
  // (firstMilliseconds before its first byte) or the door closed its end,
  // bounded by 10 seconds in all.
  std::string read(int quietMilliseconds, int firstMilliseconds = 0) {
    std::string got;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < limit) {
      pollfd ready{client_, POLLIN, 0};
      const int wait = got.empty() && firstMilliseconds > 0 ? firstMilliseconds : quietMilliseconds;
      if (::poll(&ready, 1, wait) <= 0) break;
      char buffer[4096];
      const ssize_t n = ::recv(client_, buffer, sizeof buffer, 0);
      if (n <= 0) {
        closedByDoor_ = true;
        break;
      }
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
  void hangUp() {
    ::close(client_);
    client_ = -1;
  }
  ChildRun& door() { return *door_; }
  bool closedByDoor() const { return closedByDoor_; }

 private:
  int client_ = -1;
  std::unique_ptr<ChildRun> door_;
  bool closedByDoor_ = false;
};

// Telnet's rules for what the door sends: every 255 is a command or a
// doubled data byte, and every CR is followed by LF or NUL.
void expectTelnetForm(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == kIac) {
      ASSERT_LT(i + 1, bytes.size()) << "a 255 at the very end";
      const auto next = static_cast<unsigned char>(bytes[i + 1]);
      EXPECT_GE(next, 240u) << "255 followed by data byte " << int(next) << " at " << i;
      if (next == 255) {
        ++i;
      } else if (next >= 251) {
        i += 2;  // WILL, WONT, DO, DONT and their option
      } else {
        ++i;
      }
    } else if (bytes[i] == '\r') {
      ASSERT_LT(i + 1, bytes.size()) << "a CR at the very end";
      EXPECT_TRUE(bytes[i + 1] == '\n' || bytes[i + 1] == '\0') << "a bare CR at " << i;
    }
  }
}

TEST(DoorTelnetTest, NegotiationKeysAndByte255OnAnInheritedSocket) {
  DoorBoard board;
  TelnetCall call(board);
  ASSERT_TRUE(call.door().started());
  // The opening comes first, then the menu.
  const std::string opening = TelnetLayer::opening();
  std::string first = call.read(1000);
  ASSERT_GE(first.size(), opening.size()) << quoted(first);
  EXPECT_EQ(first.substr(0, opening.size()), opening);
  const std::string menu = first.substr(opening.size());
  EXPECT_FALSE(menu.empty());
  expectTelnetForm(menu);

  // A client's negotiation: the door refuses what it does not do, and
  // answers nothing it asked itself. Then byte 255 as data, which is no
  // key, and an Enter as telnet sends it (CR NUL).
  call.send({kIac, kDo, kUnknownOption, kIac, kWill, kTerminalType, kIac, kIac, '\r', '\0'});
  const std::string answers = call.read(1000);
  EXPECT_NE(answers.find(std::string{kIac, kWont, kUnknownOption}), std::string::npos)
      << quoted(answers);
  EXPECT_NE(answers.find(std::string{kIac, kDont, kTerminalType}), std::string::npos)
      << quoted(answers);
  expectTelnetForm(answers);

  // The door bulletin names Beta, its 255 doubled.
  call.send("D");
  const std::string bulletin = call.read(1000);
  EXPECT_NE(bulletin.find("Be\xff\xffta"), std::string::npos) << quoted(bulletin);
  expectTelnetForm(bulletin);

  // Q goes back to the menu, where Q leaves: the farewell, then the door
  // closes its end and ends well.
  call.send("Q");
  expectTelnetForm(call.read(1000));
  EXPECT_FALSE(call.closedByDoor());
  call.send("Q");
  const std::string last = call.read(1000);
  EXPECT_FALSE(last.empty()) << "no farewell";
  expectTelnetForm(last);
  call.read(1000);
  EXPECT_TRUE(call.closedByDoor());
  const ChildEnd end = call.door().finish();
  EXPECT_FALSE(end.signalled) << end.number;
  EXPECT_EQ(end.number, 0) << end.errors;
  EXPECT_EQ(end.errors, "");
  EXPECT_EQ(end.output, "");
}

TEST(DoorTelnetTest, TheDoorEndsAtOnceWhenTheCallerGoes) {
  DoorBoard board;
  for (const bool hangUpSignal : {false, true}) {
    SCOPED_TRACE(hangUpSignal ? "SIGHUP" : "the client closes");
    TelnetCall call(board);
    ASSERT_FALSE(call.read(1000).empty());
    if (hangUpSignal) {
      call.door().signal(SIGHUP);
    } else {
      call.hangUp();
    }
    // The door's own timeout is 30 seconds and its idle time 20: either
    // would show here as a signal or as the idle farewell.
    const std::string after = hangUpSignal ? call.read(5000) : std::string();
    EXPECT_EQ(after, "");
    const ChildEnd end = call.door().finish();
    EXPECT_FALSE(end.signalled) << end.number;
    EXPECT_EQ(end.number, 0) << end.errors;
    EXPECT_EQ(end.errors, "");
  }
}

TEST(DoorTelnetTest, AHandleThatIsNoOpenSocketIsRefused) {
  DoorBoard board;
  board.dir.write("plain.txt", "x");
  const int plain = ::open((board.dir.path() + "/plain.txt").c_str(), O_RDONLY);
  ASSERT_GE(plain, 0);
  for (const std::string& handle : {std::to_string(plain), std::string("1000")}) {
    SCOPED_TRACE(handle);
    board.dropFile(handle);
    ChildEnd end =
        ChildRun(KESTRAMO_DOOR_BINARY, board.dir.path(), {"--history", "history.db", "DOOR32.SYS"})
            .finish();
    EXPECT_EQ(end.number, 1);
    EXPECT_EQ(end.errors,
              "kestramo-door: DOOR32.SYS: line 2: handle " + handle + " is not an open socket\n");
    EXPECT_EQ(end.output, "");
  }
  ::close(plain);
}

TEST(DoorTelnetTest, AStoreBeingWrittenIsShownAsBeingUpdated) {
  DoorBoard board;
  Database holder(board.dir.path() + "/history.db");
  ASSERT_TRUE(holder.rows("BEGIN EXCLUSIVE").empty());
  TelnetCall call(board);
  // The door waits for the store, then tells the caller; a key ends it.
  const std::string shown = call.read(1000, 8000);
  EXPECT_NE(shown.find("being updated"), std::string::npos) << quoted(shown);
  call.send("x");
  call.read(1000);
  const ChildEnd end = call.door().finish();
  EXPECT_EQ(end.number, 1);
  EXPECT_EQ(end.errors,
            "kestramo-door: history.db: another program kept the database locked for 3 seconds\n");
}

}  // namespace
}  // namespace kestramo::test_support
