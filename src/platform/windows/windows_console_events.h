// What a run leaves behind when Ctrl-C, Ctrl-Break or closing the console
// window ends it: no temporary bulletin file, and a console with its colours
// reset, the cursor below the output and its own modes back. The process
// then ends with the status Windows gives a program stopped by Ctrl-C
// (0xC000013A). The system calls the handler on a thread of its own, so the
// notes are taken under one lock, which a commit also holds while it moves a
// temporary file over its bulletin.
#ifndef KESTRAMO_PLATFORM_WINDOWS_CONSOLE_EVENTS_H_
#define KESTRAMO_PLATFORM_WINDOWS_CONSOLE_EVENTS_H_

#include <mutex>
#include <string>
#include <string_view>

namespace kestramo {

void installConsoleEventHandler();

// Held while a temporary file is created and noted, or moved and
// forgotten, so that the handler sees either both steps or neither.
std::mutex& consoleEventLock();

// Notes a temporary file for removal should the run be ended; returns the
// note's slot. Call with consoleEventLock held.
int noteTemporaryFile(std::wstring path);
void forgetTemporaryFile(int slot);

// The text (UTF-8) that puts the console back in order, written should the
// run be ended now; empty when it needs nothing.
void prepareConsoleReset(std::string_view text);
// The console's output mode as it was before the program changed it, put
// back at the end and by the handler.
void noteConsoleMode(void* output, unsigned long mode);

// What the handler does before the process ends, apart from ending it: for
// the tests, which cannot press Ctrl-C under every host.
void cleanUpForConsoleEvent();

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_WINDOWS_CONSOLE_EVENTS_H_
