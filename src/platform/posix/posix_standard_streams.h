// Descriptors 0, 1 and 2 are where the program's input, screen text and
// messages go. A program started with one of them closed would hand that
// number to the first file it opens (a day log, a temporary bulletin), and
// its screen text would land in the bulletin. Each closed one is therefore
// opened on /dev/null before anything else is opened.
#ifndef KESTRAMO_PLATFORM_POSIX_STANDARD_STREAMS_H_
#define KESTRAMO_PLATFORM_POSIX_STANDARD_STREAMS_H_

#include <string_view>

namespace kestramo {

// False when a closed one could not be opened; the program must then stop
// before it opens a file.
bool openClosedStandardStreams();

// The status a program ends with when openClosedStandardStreams failed.
inline constexpr int kNoStandardStreamsStatus = 1;

// A message to standard error, in one write in the usual case so that it
// arrives whole. A standard error that refuses it has nobody left to tell;
// the exit status still says what happened.
void writeStandardError(std::string_view text);

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_POSIX_STANDARD_STREAMS_H_
