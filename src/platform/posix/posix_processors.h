// How many processors this process may keep busy: those its affinity mask
// allows (taskset, a container's cpuset), and no more than a cgroup's CPU
// quota gives it time for.
#ifndef KESTRAMO_PLATFORM_POSIX_PROCESSORS_H_
#define KESTRAMO_PLATFORM_POSIX_PROCESSORS_H_

#include <string_view>

namespace kestramo {

// At least 1.
unsigned usableProcessors();

// The processors that a cgroup v2 cpu.max line ("QUOTA PERIOD", or "max
// PERIOD" for no limit) gives time for, rounded up; 0 for no limit or a
// line that cannot be read.
unsigned processorsOfQuota(std::string_view cpuMax);

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_POSIX_PROCESSORS_H_
