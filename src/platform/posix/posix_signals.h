// What a run leaves behind when a signal ends it (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU and every other that ends a process by
// default and can be caught, but for those of a fault): no
// temporary bulletin file, and a terminal with its colours and scroll region
// reset and the cursor below the output. The process then ends by the same
// signal, so the shell sees 128 plus its number and a core is dumped where
// the signal dumps one. The handler may make only
// async-signal-safe calls, so everything it needs (the temporary files'
// directories and names, the terminal's reset bytes) is handed to it here
// beforehand.
#ifndef KESTRAMO_PLATFORM_POSIX_SIGNALS_H_
#define KESTRAMO_PLATFORM_POSIX_SIGNALS_H_

#include <signal.h>

#include <string_view>

namespace kestramo {

// The first thing each program does, before it writes a byte: SIGPIPE is
// ignored for the whole process, so that output into a pipe or FIFO whose
// reader has gone comes back as EPIPE. A reader that quits early, at
// standard output, standard error or a bulletin that is a FIFO, then costs
// only the output it would have read: a run still writes its bulletins, and
// the exit status still tells how it went.
void ignoreClosedPipes();

// For a handler of the signal, once it has put back what it must: the
// process ends by that signal as it would had it not been caught, with the
// shell's 128 plus its number and a core where the signal dumps one.
// Async-signal-safe.
void endBySignal(int signal);

// Installs the handlers from the thread that writes the bulletins. A signal
// that was ignored when the process started (as under nohup) stays ignored.
// SIGXFSZ is ignored, so that a write beyond the file-size limit fails with
// EFBIG, which reads as a full disk, instead of killing the process.
void installSignalHandlers();

// While it lives, those signals wait in this thread: creating or
// renaming a temporary file and noting it then happen as one step.
class SignalPause {
 public:
  SignalPause();
  ~SignalPause();
  SignalPause(const SignalPause&) = delete;
  SignalPause& operator=(const SignalPause&) = delete;

 private:
  sigset_t previous_;
};

// Notes a temporary file (the descriptor of its directory and its name) for
// removal should a signal end the run. Returns the note's slot, or -1 when
// the name is too long or the table is full. The directory must stay open
// until the note is forgotten.
int noteTemporaryFile(int directory, std::string_view name);
void forgetTemporaryFile(int slot);

// The bytes that put the terminal back in order should a signal end the run
// now; empty when it needs nothing.
void prepareTerminalReset(std::string_view bytes);

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_POSIX_SIGNALS_H_
