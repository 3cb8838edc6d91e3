// The property of the door_input fuzz target: the caller's bytes and the
// board's drop file, as hostile as bytes can make them. Apart from checks.h
// because it needs the door's library, which a build without SQLite does
// not have.
#ifndef KESTRAMO_FUZZ_CHECKS_DOOR_H_
#define KESTRAMO_FUZZ_CHECKS_DOOR_H_

#include <string>
#include <string_view>

namespace kestramo::fuzz {

// Byte 0 seeds the split points; the rest is both a drop file, read under
// each of the layouts' names, and the bytes a client sends, read by the
// telnet layer and then the key decoder in pieces whose ends the seed
// picks (the decoder told at some of them that the wait is over).
//
// A drop file is read or refused with one printable line naming the file,
// and what it gives is in range. The telnet layer gives no more data than
// it was given, the same data and answers in any pieces, answers only whole
// negotiation commands, and its send() has no lone IAC or lone CR and
// reads back as the bytes sent. The decoder gives only keys of the names it
// has, printable characters, no more keys than bytes, and the same keys in
// any pieces when no wait ends between them.
std::string checkDoorInput(std::string_view input);

}  // namespace kestramo::fuzz

#endif  // KESTRAMO_FUZZ_CHECKS_DOOR_H_
