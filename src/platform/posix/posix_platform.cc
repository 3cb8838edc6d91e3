/*
 * Builds the POSIX host: the one-argument constructor reads the drive settings, wraps them in a
 * file system and delegates to the other, so both end by installing the signal handlers.
 */
#include "platform/posix/posix_platform.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/drive_map.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_processors.h"
#include "platform/posix/posix_signals.h"
#include "platform/posix/posix_standard_streams.h"

namespace kestramo {

namespace {

// Bad drive settings are told once, before anything else is shown; the run
// goes on without those drives.
DriveMap driveMapFromEnvironment() {
  std::vector<std::string> complaints;
  DriveMap drives =
      readDriveMap([](const std::string& name) { return std::getenv(name.c_str()); }, complaints);
  for (const std::string& line : complaints) std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  return drives;
}

}  // namespace

PosixPlatform::PosixPlatform(std::string argumentText)
    : PosixPlatform(std::move(argumentText),
                    std::make_unique<PosixFileSystem>(driveMapFromEnvironment())) {}

PosixPlatform::PosixPlatform(std::string argumentText, std::unique_ptr<FileSystem> files)
    : HostPlatform(std::move(argumentText), std::move(files)) {
  // This records the calling thread as the one that cleans up after a signal, so the platform must
  // be constructed on the thread that writes the bulletins.
  installSignalHandlers();
}

CalendarDate PosixPlatform::today() {
  const time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  // The C library counts years from 1900 and months from 0: tm_year 100 with tm_mon 0 becomes year
  // 2000, month 1.
  return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::uint64_t PosixPlatform::monotonicMilliseconds() {
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Both parts are widened before the arithmetic and the rest is cut off: 2 s and 345678901 ns
  // give 2345.
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
         static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

unsigned PosixPlatform::processors() { return usableProcessors(); }

}  // namespace kestramo
