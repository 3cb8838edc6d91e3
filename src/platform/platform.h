// What the program needs from its host, behind small interfaces so that the
// whole run can be driven in memory by the tests. A refusal of the host comes
// back as a Status holding the board's failure number, the host path and the
// host's reason together; the mapping from the host's own error codes lives
// only in the host implementation.
#ifndef KESTRAMO_PLATFORM_PLATFORM_H_
#define KESTRAMO_PLATFORM_PLATFORM_H_

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/status.h"
#include "text/text_ops.h"

namespace kestramo {

// A host path: absolute components from the host's root, spelled as the
// configuration wrote them. The host matches a component case-insensitively
// (ASCII letters) when the exact spelling does not exist.
using HostPath = std::vector<std::string>;

// The components of a host path written with slashes (from getcwd, a
// sysop's setting): empty components and "." are dropped, and ".." takes
// away the component before it (never more than the root).
HostPath hostPathOf(std::string_view path);

// A path from the command line on this host: an absolute one as it is, a
// relative one from the working directory's components.
HostPath hostPathFrom(const HostPath& workingDirectory, std::string_view path);

// Host directories that stand for the board's drive letters (index 0 is A:).
// With none mapped, C: is the host's root and every other drive is missing;
// once any is mapped, an unmapped C: still stands for the root.
struct DriveMap {
  std::array<std::optional<HostPath>, 26> roots;
  bool empty() const {
    for (const auto& root : roots) {
      if (root) return false;
    }
    return true;
  }
};

// An open file knows the host's spelling of its path, so that a failure met
// while using it (a line too long, a refusal) names the file it came from.
class InputFile {
 public:
  explicit InputFile(std::string hostPath) : hostPath_(std::move(hostPath)) {}
  virtual ~InputFile() = default;
  const std::string& hostPath() const { return hostPath_; }
  // Fills up to size bytes and sets count to how many (0 at the end of the
  // file). Refused by the host: 70 or 75, with count 0.
  virtual Status read(char* buffer, std::size_t size, std::size_t& count) = 0;
  // Refused: 70 or 75.
  virtual Status close() = 0;

 private:
  std::string hostPath_;
};

class OutputFile {
 public:
  explicit OutputFile(std::string hostPath) : hostPath_(std::move(hostPath)) {}
  virtual ~OutputFile() = default;
  const std::string& hostPath() const { return hostPath_; }
  // Writes bytes: 61 when the file took only part of them (a full disk), or
  // 70/75 when the write was refused.
  virtual Status write(const char* bytes, std::size_t size) = 0;
  // Makes the written bytes the file's contents (for a regular file: sync
  // the temporary file and rename it over the target).
  virtual Status commit() = 0;
  // Drops everything written; the target stays as it was before the open.
  virtual void discard() = 0;
  // A character device or FIFO, written directly: the writer flushes it at
  // the end of every print request.
  virtual bool isDevice() const = 0;

 private:
  std::string hostPath_;
};

// How long a run waits for another that writes bulletins in the same
// directory, on every host: far longer than a run takes, short enough for
// cron or the Task Scheduler.
inline constexpr std::chrono::milliseconds kOutputLockWait{60'000};

// Held while a run writes its pair of bulletins; dropping it lets the next
// run go on.
class OutputLock {
 public:
  virtual ~OutputLock() = default;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Components of the process's working directory, as the host spells them.
  virtual HostPath workingDirectory() = 0;
  // The drive letters mapped to host directories for this run.
  virtual const DriveMap& driveMap() const {
    static const DriveMap kNone;
    return kNone;
  }
  // Refusals: 53 (no such file), 76 (a directory missing), 67 (no free
  // handle), 70 (locked), 75 (refused, or not a regular file: directory,
  // FIFO, socket). file is set only on success.
  virtual Status openInput(const HostPath& path, std::unique_ptr<InputFile>& file) = 0;
  // Creates or replaces. Refusals: 76, 67, 70, 75 (exists but may not be
  // written, is a directory, creation refused).
  virtual Status openOutput(const HostPath& path, std::unique_ptr<OutputFile>& file) = 0;
  // The names of the ordinary files (links followed) in the directory
  // path leads to, in no order. isDirectory is false, and nothing listed,
  // when path leads to no directory: the caller then opens it as a file,
  // which tells why. Refused: the host's reason (75) for a directory that
  // cannot be read. A host without the import of old logs (the Windows
  // build) and the in-memory host know no directories to list.
  virtual Status listFiles(const HostPath& path, bool& isDirectory,
                           std::vector<std::string>& names) {
    (void)path;
    isDirectory = false;
    names.clear();
    return Status();
  }
  // Waits, for a bounded time, until no other run is writing bulletins in
  // the directories of these paths, and keeps them so until lock is dropped,
  // so that the bulletins on disk always come from one run. Refused: 70 when
  // another run held them for the whole wait, 75 when what holds the lock's
  // place is not the host's to use. A directory that cannot be
  // found or opened is left out: the bulletin's own open will tell why. A
  // host where only one run can happen at a time needs no lock.
  virtual Status lockOutputs(const std::vector<HostPath>& paths,
                             std::unique_ptr<OutputLock>& lock) {
    (void)paths;
    lock.reset();
    return Status();
  }
};

// What the terminal on standard output can do, read once when it is set up:
// a terminal resized later keeps these.
struct TerminalTraits {
  int rows = 0;  // the size; 0 when the host cannot tell
  int columns = 0;
  bool cursorAddressing = true;  // TERM is set and is not "dumb"
  bool colour = true;            // NO_COLOR is unset or empty
};

// Standard output as the console sees it.
class Screen {
 public:
  virtual ~Screen() = default;
  virtual TerminalTraits terminalTraits() { return {}; }
  // True when standard output is a terminal; false when redirected.
  virtual bool isTerminal() = 0;
  // True when the terminal shows UTF-8 (code page 437 is then drawn as
  // Unicode); false for a plain 8-bit terminal.
  virtual bool isUtf8() = 0;
  // Bytes to standard output, unbuffered by this interface.
  virtual void write(std::string_view bytes) = 0;
  // Whether some output was dropped since standard output stopped taking it
  // (a closed pipe, a full disk), so that a program can end with a failure
  // rather than claim a report it did not deliver.
  virtual bool writeFailed() const { return false; }
  // Bytes that put the terminal back in order, sent should the process be
  // ended by a signal before the next call; empty when nothing is needed.
  virtual void prepareReset(std::string_view bytes) { (void)bytes; }
};

class Platform {
 public:
  virtual ~Platform() = default;
  virtual FileSystem& fileSystem() = 0;
  virtual Screen& screen() = 0;
  // The host's local date.
  virtual CalendarDate today() = 0;
  // The board's command tail: the arguments that are not options, joined
  // by one blank.
  virtual std::string argumentText() = 0;
  // A monotonic clock, used only to pace terminal refreshes.
  virtual std::uint64_t monotonicMilliseconds() = 0;
  // How many processors this process may keep busy, at least 1: it sizes
  // the day log readers' worker threads, and nothing the run writes depends
  // on it.
  virtual unsigned processors() = 0;
  // One line to standard error; the line end is added here. Called after
  // the console has finished: once at most for the run, and once more when
  // the run's JSON counts and its history both failed.
  virtual void writeDiagnostic(std::string_view line) = 0;
};

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_PLATFORM_H_
