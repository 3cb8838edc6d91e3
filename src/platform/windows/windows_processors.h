// How many processors this process may keep busy on Windows: those its
// affinity mask allows (start /affinity, a job object's limit).
#ifndef KESTRAMO_PLATFORM_WINDOWS_PROCESSORS_H_
#define KESTRAMO_PLATFORM_WINDOWS_PROCESSORS_H_

namespace kestramo {

// At least 1.
unsigned usableProcessors();

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_WINDOWS_PROCESSORS_H_
