// The outermost call of each program, from the first line of main: memory
// that runs out where no handler of the program's own is active (its
// arguments, its console, its host, or a handler's own message) ends the
// program with one fixed line on standard error and exit status 1, never
// with an abort.
#ifndef KESTRAMO_RUN_OUTERMOST_CALL_H_
#define KESTRAMO_RUN_OUTERMOST_CALL_H_

#include <cstdio>
#include <cstdlib>

#include "text/failure.h"

namespace kestramo {

inline constexpr int kOutOfMemoryStatus = 1;

// Enough for the runtime to throw and catch: when the runtime could not set
// aside its reserve for exceptions as the program started, a throw would
// end the program, so none is risked when this much cannot be had.
inline constexpr std::size_t kThrowHeadroom = 256 * 1024;

// line is written as it is, without any allocation, through the unbuffered
// standard error.
template <typename Body>
int outermostCall(const char* line, Body&& body) noexcept {
  if (void* headroom = std::malloc(kThrowHeadroom)) {
    std::free(headroom);
    return handleFailures(std::forward<Body>(body), [&](const Failure& failure) {
      // Any other failure has a handler of the program's own; one that
      // came this far is a fault of the program, and ends it as one.
      if (failure.number() != kOutOfStringSpace || !failure.reason().empty()) throw;
      std::fputs(line, stderr);
      return kOutOfMemoryStatus;
    });
  }
  std::fputs(line, stderr);
  return kOutOfMemoryStatus;
}

}  // namespace kestramo

#endif  // KESTRAMO_RUN_OUTERMOST_CALL_H_
