// The one map from the host's error codes (GetLastError) to the board's
// failure numbers on Windows, keyed by the operation as posix_errors is.
#ifndef KESTRAMO_PLATFORM_WINDOWS_ERRORS_H_
#define KESTRAMO_PLATFORM_WINDOWS_ERRORS_H_

#include <string>

#include "platform/host_operation.h"

namespace kestramo {

// Never 0: every error code, known or not, gives a failure number. The code
// is a DWORD; unsigned long is its type and keeps <windows.h> out of here.
int windowsFailureFor(HostOperation operation, unsigned long error);

// The system's own words for the code, without the line end it adds, or
// "error N" when it has none.
std::string windowsErrorText(unsigned long error);

// Another program holds the file (the board showing a bulletin to a caller,
// or a byte range locked by it): the board's "permission denied", and what
// is worth waiting out.
bool isWindowsHeldError(unsigned long error);

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_WINDOWS_ERRORS_H_
