// The outermost call of each program, from the first line of main: memory
// that runs out where no handler of the program's own is active (its
// arguments, its console, its host, or a handler's own message) ends the
// program with one fixed line on standard error and exit status 1, never
// with an abort.
#ifndef KESTRAMO_RUN_OUTERMOST_CALL_H_
#define KESTRAMO_RUN_OUTERMOST_CALL_H_

#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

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
    try {
      return body();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
  }
  std::fputs(line, stderr);
  return kOutOfMemoryStatus;
}

}  // namespace kestramo

#endif  // KESTRAMO_RUN_OUTERMOST_CALL_H_
