// kestramo-door's refusals before a call: the command line, the drop file,
// the connection, KESTRAMO.DAT and the store, each told in one line on
// standard error with its exit status, and the caller sent nothing.
#include "door/door_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/drop_file.h"
#include "history/history_command.h"
#include "platform/memory_platform.h"
#include "test_support.h"

namespace kestramo::test_support {
namespace {

// A connection that notes what the door sent; the tests below want none.
class RecordingConnection final : public CallerConnection {
 public:
  // The text belongs to the DoorRun, so it can still be read after the program has destroyed the
  // connection.
  explicit RecordingConnection(std::string& sent) : sent_(sent) {}
  // Reports the caller gone at once, so a call that did reach its loop would not wait for keys.
  Arrival receive(int, std::string&) override { return Arrival::kGone; }
  bool send(std::string_view bytes) override {
    sent_ += bytes;
    return true;
  }
  // The clock stands still, so no idle or time limit can run out during a test.
  std::uint64_t monotonicMilliseconds() override { return 0; }
  bool endAsked() override { return false; }

 private:
  std::string& sent_;
};

struct DoorRun {
  // runDoorProgram returns 0, 1 or 2, so -1 can only mean that it never set the status.
  int status = -1;
  std::string diagnostics;
  std::vector<CallerLine> connections;  // as asked of the host
  std::string sent;                     // to the caller
};

// A socket handle the host refuses, as makeCallerConnection refuses one.
constexpr std::int64_t kRefusedHandle = 9;

// Runs the program once on the given platform and gathers what it told the operator, asked of the
// host and sent to the caller.
DoorRun runDoor(MemoryPlatform& platform, const std::vector<std::string>& arguments) {
  DoorRun run;
  const CallerConnector connect = [&](const CallerLine& line,
                                      std::unique_ptr<CallerConnection>& connection) {
    // Noted before the refusal below, so a refused socket still counts as a connection asked for.
    run.connections.push_back(line);
    if (line.kind == CallerLine::Kind::kSocket && line.handle == kRefusedHandle) {
      // Only the reason reaches the diagnostic; the number does not appear in the line the test
      // expects.
      return Status(75, "", "handle 9 is not an open socket");
    }
    connection = std::make_unique<RecordingConnection>(run.sent);
    return Status();
  };
  run.status = runDoorProgram(arguments, platform, connect);
  run.diagnostics = platform.diagnostics;
  return run;
}

// DOOR32.SYS for a telnet caller on the socket of handle.
std::string door32(std::int64_t handle) {
  // The first line, "2", makes it telnet and the second is the handle; -1 there stands for a
  // caller without a socket.
  return crlfLines({"2", std::to_string(handle), "38400", "Test Board", "1", "Jane Caller", "Jane",
                    "10", "30", "1", "1"});
}

// A board on which everything but the store is in order. The working directory is /board, so the
// bare name KESTRAMO.DAT and the relative node1/DOOR32.SYS both resolve. An empty dropFile leaves
// the drop file out.
MemoryPlatform boardWith(const std::string& dropFile) {
  MemoryPlatform platform;
  platform.files.addDirectory("/board");
  platform.files.setWorkingDirectory("/board");
  platform.files.addDirectory("/board/node1");
  platform.files.addFile("/board/KESTRAMO.DAT", boardConfiguration() + doorRecords(2));
  if (!dropFile.empty()) platform.files.addFile("/board/node1/DOOR32.SYS", dropFile);
  return platform;
}

TEST(DoorCommandTest, ACommandLineNotUnderstoodIsStatusTwo) {
  // 9 and 3601 lie just outside the idle limits, while 1e3 fails for its letter. The row without
  // arguments lacks both the drop file and the database, and shows which is named first. Both ways
  // of giving a value, after a space and after an equals sign, are used.
  const struct {
    std::vector<std::string> arguments;
    const char* problem;
  } cases[] = {
      {{}, "no drop file named"},
      {{"--history", "h.db"}, "no drop file named"},
      {{"node1/DOOR32.SYS"}, "the history database is needed: --history FILE"},
      {{"--history", "h.db", "a", "b"}, "more than one drop file named"},
      {{"--history", "h.db", "--idle", "9", "a"},
       "--idle takes a whole number of seconds from 10 to 3600, not '9'"},
      {{"--history", "h.db", "--idle=3601", "a"},
       "--idle takes a whole number of seconds from 10 to 3600, not '3601'"},
      {{"--history", "h.db", "--idle=1e3", "a"},
       "--idle takes a whole number of seconds from 10 to 3600, not '1e3'"},
      {{"--history", "h.db", "--history", "i.db", "a"}, "option '--history' given twice"},
      {{"--history"}, "option '--history' needs a file name"},
      {{"--board-moved", "a"}, "unknown option '--board-moved'"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.problem);
    // The drop file and configuration are good, so a refusal can come only from the arguments.
    MemoryPlatform platform = boardWith(door32(7));
    const DoorRun run = runDoor(platform, row.arguments);
    EXPECT_EQ(run.status, 2);
    // Comparing the whole text also shows that one line was written and no more.
    EXPECT_EQ(run.diagnostics,
              std::string("kestramo-door: ") + row.problem + " (try 'kestramo-door --help')\n");
    // The command line is settled before the host is asked for anything.
    EXPECT_TRUE(run.connections.empty());
    EXPECT_EQ(platform.screenOutput.output, "");
  }
}

// DOOR.SYS with the comm port on line 1; the rest as a board writes it.
std::string doorSys(const std::string& port) {
  std::vector<std::string> lines = {port,  "2400", "8",        "2",    "19200", "Y",   "Y",
                                    "Y",   "Y",    "Dora",     "Town", "555",   "555", "X",
                                    "110", "1456", "03/14/88", "7560", "126",   "GR",  "25"};
  while (lines.size() < 52) lines.push_back("0");
  return crlfLines(lines);
}

TEST(DoorCommandTest, TheDropFileChoosesTheConnection) {
  using Kind = CallerLine::Kind;
  // Each row's handle is compared only when the kind is a socket; the -1 in the others is a
  // filler. The second row is telnet like the first, and only its negative handle moves it to the
  // standard streams.
  const struct {
    const char* name;
    const char* file;
    std::string bytes;
    Kind kind;
    std::int64_t handle;
  } cases[] = {
      {"a telnet socket", "DOOR32.SYS", door32(7), Kind::kSocket, 7},
      {"telnet without a handle", "DOOR32.SYS", door32(-1), Kind::kStandardStreams, -1},
      {"a modem line", "DOOR32.SYS",
       crlfLines({"1", "0", "2400", "B", "1", "J", "J", "10", "30", "1", "1"}),
       Kind::kStandardStreams, -1},
      {"the sysop at the console", "DOOR32.SYS",
       crlfLines({"0", "0", "0", "B", "1", "J", "J", "10", "30", "1", "1"}), Kind::kConsole, -1},
      {"DOOR.SYS on COM0:", "DOOR.SYS", doorSys("COM0:"), Kind::kConsole, -1},
      {"DOOR.SYS on a port", "DOOR.SYS", doorSys("COM1:"), Kind::kStandardStreams, -1},
      {"DORINFO1.DEF on a port", "DORINFO1.DEF",
       crlfLines({"Board", "Sy", "Sop", "COM2", "9600 BAUD,N,8,1", "0", "Dori", "Info", "Town", "1",
                  "10", "30", "-1"}),
       Kind::kStandardStreams, -1},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    MemoryPlatform platform = boardWith("");
    // The file's name is part of the case, because the drop file is read by the layout its name
    // stands for.
    platform.files.addFile(std::string("/board/node1/") + row.file, row.bytes);
    // The store is missing: the call ends there, after the connection.
    const DoorRun run = runDoor(
        platform, {"--history", "/nonexistent/history.db", std::string("node1/") + row.file});
    EXPECT_EQ(run.status, 1);
    // An assertion that stops the test, since the lines below index the first connection.
    ASSERT_EQ(run.connections.size(), 1u) << run.diagnostics;
    EXPECT_EQ(run.connections[0].kind, row.kind);
    if (row.kind == Kind::kSocket) {
      EXPECT_EQ(run.connections[0].handle, row.handle);
    }
    // A missing store is not a busy one, so not even the updating screen is sent.
    EXPECT_EQ(run.sent, "");
  }
}

TEST(DoorCommandTest, HelpAndVersionGoToStandardOutput) {
  MemoryPlatform platform = boardWith("");
  // Help wins although --version comes first, and neither a drop file nor --history is needed for
  // status 0.
  EXPECT_EQ(runDoor(platform, {"--version", "--help"}).status, 0);
  EXPECT_EQ(platform.screenOutput.output, doorUsageText());
  EXPECT_NE(doorUsageText().find("--idle SECONDS"), std::string::npos);
  MemoryPlatform versioned = boardWith("");
  EXPECT_EQ(runDoor(versioned, {"--version"}).status, 0);
  EXPECT_EQ(versioned.screenOutput.output, std::string("kestramo-door ") + KESTRAMO_VERSION + "\n");
}

// What kestramo-history says of the same store, after its name.
std::string historyWords(const std::string& store) {
  // Runs the history program on the same store and cuts off its name, so the door's message is
  // held to the same words without a copy of them here. What remains keeps its line end, which is
  // why the rows that use it add none.
  MemoryPlatform platform = boardWith("");
  EXPECT_EQ(runHistoryReports(std::vector<std::string>{store, "--csv"}, platform), 1);
  const std::string prefix = "kestramo-history: ";
  EXPECT_EQ(platform.diagnostics.substr(0, prefix.size()), prefix);
  return platform.diagnostics.substr(prefix.size());
}

TEST(DoorCommandTest, WhatFailsBeforeTheCallIsToldAndTheCallerSentNothing) {
  ScratchDirectory scratch;
  // The stores are real files in a scratch directory, as HistoryStore is given a path and not the
  // platform's file system. This one exists but holds 4096 letters instead of a database.
  scratch.write("junk.db", std::string(4096, 'x'));
  const std::string junk = scratch.path() + "/junk.db";
  const std::string missing = scratch.path() + "/missing.db";
  // The expected words are taken from readDropFile itself, so this test follows its wording and
  // checks only that the door passes it on unchanged.
  std::string malformedProblem;
  {
    CallerDrop ignored;
    const std::string malformed = crlfLines({"2", "seven"});
    EXPECT_FALSE(readDropFile("DOOR32.SYS", malformed, ignored, malformedProblem));
  }
  // The rows go in the order of the call's steps. Those that fail early name a missing store as
  // well, so their exact line shows that the first failure ends the call and later ones are not
  // reported.
  const struct {
    const char* name;
    std::string dropFile;  // "" for none
    bool configuration;
    std::string store;
    std::string line;
    // Whether the host was asked for a connection: false for the drop file's failures, which come
    // before it, and true from the refused socket onwards.
    bool connected;
  } cases[] = {
      {"no drop file", "", true, missing,
       "kestramo-door: reading the drop file: node1/DOOR32.SYS (/board/node1/DOOR32.SYS): "
       "No such file or directory (Critical Error 53)\n",
       false},
      {"a malformed drop file", crlfLines({"2", "seven"}), true, missing,
       "kestramo-door: " + malformedProblem + "\n", false},
      {"a drop file too large to be one", std::string(70000, '1'), true, missing,
       "kestramo-door: reading the drop file: node1/DOOR32.SYS (/board/node1/DOOR32.SYS): larger "
       "than 65536 bytes, which no drop file is\n",
       false},
      {"a socket handle that is not one", door32(kRefusedHandle), true, missing,
       "kestramo-door: DOOR32.SYS: line 2: handle 9 is not an open socket\n", true},
      {"no KESTRAMO.DAT", door32(7), false, missing,
       "kestramo-door: reading the configuration: KESTRAMO.DAT (/board/KESTRAMO.DAT): No such "
       "file or directory (Critical Error 53)\n",
       true},
      {"no store", door32(7), true, missing, "kestramo-door: " + historyWords(missing), true},
      {"a store that is not one", door32(7), true, junk, "kestramo-door: " + historyWords(junk),
       true},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    MemoryPlatform platform = boardWith(row.dropFile);
    // Taken away after the board is built, so the configuration is the only thing that differs
    // from a good board up to that step.
    if (!row.configuration) platform.files.remove("/board/KESTRAMO.DAT");
    const DoorRun run = runDoor(platform, {"--history", row.store, "node1/DOOR32.SYS"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.diagnostics, row.line);
    // Also shows that a failed connection is not tried a second time.
    EXPECT_EQ(run.connections.size(), row.connected ? 1u : 0u);
    EXPECT_EQ(run.sent, "");
    // Failures go to standard error alone; standard output is kept for --help and --version.
    EXPECT_EQ(platform.screenOutput.output, "");
  }
}

}  // namespace
}  // namespace kestramo::test_support
