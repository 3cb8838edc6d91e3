// An in-memory host for tests and fuzzing: files in a map, standard output in
// a string, a fixed date and argument text. It records every open, and can
// be told to refuse an open or to run out of disk space.
#ifndef KESTRAMO_PLATFORM_MEMORY_PLATFORM_H_
#define KESTRAMO_PLATFORM_MEMORY_PLATFORM_H_

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace kestramo {

class MemoryFileSystem : public FileSystem {
 public:
  enum class Kind { kRegular, kDirectory, kFifo, kDevice };
  struct Entry {
    Kind kind = Kind::kRegular;
    std::string contents;
    bool readOnly = false;
  };

  MemoryFileSystem();

  // Paths are host paths written with "/" ("/board/logs/SYSOP.LOG"); a
  // relative path is taken from the working directory. Parent directories
  // are created as needed.
  void addFile(const std::string& path, std::string contents);
  void addDirectory(const std::string& path);
  void addSpecial(const std::string& path, Kind kind);
  void setWorkingDirectory(const std::string& path);
  // Maps a drive letter to a host directory ("/srv/dos/c"), as the
  // environment does on the real host.
  void mapDrive(char letter, const std::string& path);
  void setReadOnly(const std::string& path, bool readOnly = true);
  void remove(const std::string& path);

  bool exists(const std::string& path) const;
  // Contents of a file, spelled exactly; empty when there is none.
  std::string contents(const std::string& path) const;
  // Every path currently present, spelled exactly.
  std::vector<std::string> paths() const;

  // The next opens of this exact host path fail with the given number and
  // reason.
  void refuseOpen(const std::string& path, int failure, std::string reason = "");
  // Output writes stop taking bytes once this many bytes were written in all
  // (a full disk); negative means no limit.
  void setDiskSpace(long long bytes) { diskSpace_ = bytes; }
  // Reads fail with this number after this many bytes of any file; negative: never.
  void failReadsAfter(long long bytes, int failure);
  // Each read hands out at most this many bytes (0: no limit), so that the
  // readers meet every buffer boundary.
  void setReadChunk(std::size_t bytes) { readChunk_ = bytes; }
  // More than this many files open at once gives 67; negative: no limit.
  void setHandleLimit(int limit) { handleLimit_ = limit; }

  // "in /path" or "out /path" for each successful open, in order.
  const std::vector<std::string>& openLog() const { return openLog_; }
  // The steps that put a file's bytes on disk, in the order they were made,
  // as the real hosts make them: "write PATH" (once for a run of writes),
  // "sync PATH", "rename TEMPORARY to PATH", "sync directory DIRECTORY",
  // PATH the temporary file's until it is renamed; a device is only written.
  const std::vector<std::string>& durableSteps() const { return durableSteps_; }
  int openHandles() const { return openHandles_; }

  HostPath workingDirectory() override;
  const DriveMap& driveMap() const override { return drives_; }
  // Reasons as the POSIX host gives them ("No such file or directory").
  Status openInput(const HostPath& path, std::unique_ptr<InputFile>& file) override;
  Status openOutput(const HostPath& path, std::unique_ptr<OutputFile>& file) override;

 private:
  friend class MemoryInputFile;
  friend class MemoryOutputFile;
  std::string normalise(const std::string& path) const;
  // Finds the stored spelling of a host path, matching each component exactly
  // first and then case-insensitively. Returns 0 or 53/76.
  int lookup(const HostPath& path, std::string& found, bool wantParentOnly) const;

  std::map<std::string, Entry> entries_;  // "/" joined, exact spelling
  std::string workingDirectory_ = "/";
  DriveMap drives_;

  std::map<std::string, std::pair<int, std::string>> refusals_;
  long long diskSpace_ = -1;
  long long readBudget_ = -1;
  int readFailure_ = 75;
  std::size_t readChunk_ = 0;
  int handleLimit_ = -1;
  int openHandles_ = 0;
  std::vector<std::string> openLog_;
  std::vector<std::string> durableSteps_;
};

class MemoryScreen : public Screen {
 public:
  bool terminal = false;
  bool utf8 = true;
  TerminalTraits traits{.rows = 25, .columns = 80};
  std::string output;
  bool failed = false;  // as a closed pipe would leave it
  TerminalTraits terminalTraits() override { return traits; }
  bool writeFailed() const override { return failed; }
  bool isTerminal() override { return terminal; }
  bool isUtf8() override { return utf8; }
  void write(std::string_view bytes) override { output.append(bytes); }
};

class MemoryPlatform : public Platform {
 public:
  MemoryFileSystem files;
  MemoryScreen screenOutput;
  CalendarDate date{1996, 3, 14};
  std::string arguments;
  std::uint64_t clock = 0;
  // Standard error, each line with its line end.
  std::string diagnostics;

  FileSystem& fileSystem() override { return files; }
  Screen& screen() override { return screenOutput; }
  CalendarDate today() override { return date; }
  std::string argumentText() override { return arguments; }
  std::uint64_t monotonicMilliseconds() override { return clock += 1; }
  // Fixed, so that a run in memory takes the same path on every machine.
  unsigned processors() override { return kProcessors; }
  static constexpr unsigned kProcessors = 4;
  void writeDiagnostic(std::string_view line) override {
    diagnostics.append(line);
    diagnostics += '\n';
  }
};

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_MEMORY_PLATFORM_H_
