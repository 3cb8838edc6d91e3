// The one map from the host's error codes (errno) to the board's failure
// numbers. The same errno means different things to different operations: a
// missing entry is a missing directory while walking a path (76), a missing
// file at the end of an input name (53); so the operation is part of the key.
#ifndef KESTRAMO_PLATFORM_POSIX_ERRORS_H_
#define KESTRAMO_PLATFORM_POSIX_ERRORS_H_

#include <string>

#include "platform/host_operation.h"

namespace kestramo {

// Never 0: every errno value, known or not, gives a failure number.
int failureFor(HostOperation operation, int error);

// The system's own words for the code, which travel with the failure
// number to the diagnostic line.
std::string posixErrorText(int error);

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_POSIX_ERRORS_H_
