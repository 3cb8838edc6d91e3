/*
 * Takes the processor count from the affinity mask and lowers it to the tightest cgroup v2 quota.
 * The quota is sought from the process's own cgroup up through its parents to the root, one
 * cpu.max line at a time. A file that cannot be read gives an empty line, which parses as no
 * limit, so a host without cgroups keeps the mask's count.
 */
#include "platform/posix/posix_processors.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string>
#include <thread>

namespace kestramo {

namespace {

std::string firstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// The unified hierarchy's path of this process ("0::/user.slice/..."), or
// empty when the process is in no cgroup v2.
std::string cgroupPath() {
  std::ifstream in("/proc/self/cgroup");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("0::", 0) == 0) return line.substr(3);
  }
  return std::string();
}

// The tightest quota of the process's cgroup and the ones above it; 0 for
// none.
unsigned quotaProcessors() {
  std::string path = cgroupPath();
  if (path.empty() || path.front() != '/') return 0;
  unsigned tightest = 0;
  for (;;) {
    const unsigned quota = processorsOfQuota(firstLine("/sys/fs/cgroup" + path + "/cpu.max"));
    // 0 means no limit on both sides, so it must neither replace a quota found lower down nor
    // count as the smallest.
    if (quota != 0 && (tightest == 0 || quota < tightest)) tightest = quota;
    if (path == "/" || path.empty()) break;
    const std::size_t slash = path.find_last_of('/');
    // For "/a" the slash is at 0 and the parent is "/", not the empty text, so "/a/b" is read as
    // "/a/b", "/a" and "/" before the loop ends.
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
  return tightest;
}

}  // namespace

unsigned processorsOfQuota(std::string_view cpuMax) {
  const std::size_t blank = cpuMax.find(' ');
  if (blank == std::string_view::npos) return 0;
  const std::string_view quotaText = cpuMax.substr(0, blank);
  std::string_view periodText = cpuMax.substr(blank + 1);
  while (!periodText.empty() && (periodText.back() == '\n' || periodText.back() == ' ')) {
    periodText.remove_suffix(1);
  }
  unsigned long long quota = 0;
  unsigned long long period = 0;
  const auto [quotaEnd, quotaError] =
      std::from_chars(quotaText.data(), quotaText.data() + quotaText.size(), quota);
  const auto [periodEnd, periodError] =
      std::from_chars(periodText.data(), periodText.data() + periodText.size(), period);
  // from_chars stops without an error at the first character it cannot use, so "2e5" would pass as
  // 2 but for the end checks.
  if (quotaError != std::errc() || periodError != std::errc() ||
      quotaEnd != quotaText.data() + quotaText.size() ||
      periodEnd != periodText.data() + periodText.size() || quota == 0 || period == 0) {
    return 0;  // "max", or nothing readable: no limit
  }
  // Rounded up: 150000 over 100000 gives 249999 / 100000, which is 2.
  const unsigned long long processors = (quota + period - 1) / period;
  return static_cast<unsigned>(std::min<unsigned long long>(processors, 1u << 20));
}

unsigned usableProcessors() {
  unsigned processors = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    processors = static_cast<unsigned>(CPU_COUNT(&set));
  // Reached when the mask could not be read; this count may itself be 0, hence the floor of 1 at
  // the end.
  if (processors == 0) processors = std::thread::hardware_concurrency();
  const unsigned quota = quotaProcessors();
  if (quota != 0) processors = std::min(processors, quota);
  return std::max(processors, 1u);
}

}  // namespace kestramo
