// What the board tells the door about its caller, from the drop file it
// wrote for this call: how the caller is connected, what the terminal can
// show and how long the caller may stay. Three layouts are read, each as
// boards write it: DOOR32.SYS, DOOR.SYS and DORINFOn.DEF. Every byte of the
// file is the board's (or whoever could write the node's directory), so
// nothing is taken without being checked. Pure.
#ifndef KESTRAMO_DOOR_DROP_FILE_H_
#define KESTRAMO_DOOR_DROP_FILE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace kestramo {

struct CallerDrop {
  enum class Link {
    kLocal,   // the sysop at the node's own console
    kSerial,  // a modem line: the caller is on standard input and output
    kTelnet,  // a socket: handle names it, or standard input and output when it is -1
  };
  Link link = Link::kLocal;
  // The connection's handle as the board gives it (DOOR32.SYS line 2):
  // an inherited descriptor on POSIX, a SOCKET on Windows; -1 when none.
  std::int64_t handle = -1;
  // The line's speed in bits per second; 0 when the file gives none or the
  // link has no speed of its own (local, telnet).
  std::int64_t baud = 0;
  // As written in the file, in code page 437; shown only through the
  // door's own escaping.
  std::string callerName;
  // Colour and cursor movement (ANSI); false for a plain ASCII caller.
  bool ansi = true;
  // The caller's time left: DOOR.SYS gives seconds, the others minutes.
  std::int64_t secondsLeft = 0;
  std::int64_t node = 0;
  // Rows of the caller's screen: 24 or 25.
  int rows = 24;
};

// fileName: the drop file's own name (the last part of the path the board
// gave), which tells its layout, letters compared without case. False with
// problem set to one line naming the file and the line, such as
// "DOOR.SYS: line 19: the minutes left is "x", not a number".
bool readDropFile(std::string_view fileName, std::string_view bytes, CallerDrop& drop,
                  std::string& problem);

}  // namespace kestramo

#endif  // KESTRAMO_DOOR_DROP_FILE_H_
