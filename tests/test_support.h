// Helpers shared by the end-to-end tests: byte builders for expected output,
// an in-memory board, and a run of the built binary in a scratch directory.
#ifndef KESTRAMO_TESTS_TEST_SUPPORT_H_
#define KESTRAMO_TESTS_TEST_SUPPORT_H_

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "fast/analysis_threads.h"
#include "io/console.h"
#include "platform/memory/memory_platform.h"
#include "run/run_statistics.h"
#include "text/failure.h"

namespace kestramo::test_support {

inline constexpr int kNoFailure = 0;

// The failure number an operation throws, or kNoFailure.
template <typename Operation>
int failureOf(Operation operation) {
  try {
    operation();
  } catch (const Failure& failure) {
    return failure.number();
  }
  return kNoFailure;
}

// The text in quotes with blanks kept and control bytes as \xNN, for
// failure messages.
std::string quoted(std::string_view text);

// A day log's progress line as the day loop writes it: "Processing: ", the
// name, two blanks, the given number of marks (each after a cursor-left in
// its own colour) and the completion text with its line end.
void showProgressLine(Console& console, std::string_view name, int marks);

// Lines joined, each followed by CR LF.
std::string crlfLines(std::initializer_list<std::string_view> lines);
std::string crlfLines(const std::vector<std::string>& lines);
std::string blanks(int count);
std::string bytes(int count, unsigned char value);

// The banner as the redirected console writes it, with its empty line.
std::string bannerTranscript();

// The in-memory host's durable steps (MemoryFileSystem::durableSteps) that
// name the file at target, exactly as a file made whole on disk before its
// name is given has them: written aside, synced, renamed over the target,
// and the directory holding the name synced.
std::vector<std::string> durableStepsOf(const MemoryFileSystem& files, const std::string& target);
std::vector<std::string> durablyReplaced(const std::string& target);

// Names in the directory (not recursive), sorted, so that a test states
// what a run left there whatever order the host lists it in.
std::vector<std::string> sortedNames(const std::filesystem::path& directory);

// Today's local date as the bulletins write it (mm-dd-yyyy).
std::string todayText();

// A KESTRAMO.DAT up to its door records (CR LF line ends): the titles
// "Title" and "Subtitle", the log directory, the door and time bulletins and
// the colours 1 to 7. The records are appended by the caller.
std::string boardConfiguration(const std::string& logDirectory = "LOGS",
                               const std::string& doorBulletin = "D.ANS",
                               const std::string& timeBulletin = "T.ANS");

// Door records D1,Door 1 to Dcount,Door count, each with CR LF.
std::string doorRecords(int count);

// A file (of the source tree, a store, a scratch directory), byte for byte.
std::string fileText(const std::filesystem::path& path);

// The sample board (examples/board) under /bbs, run for seven days on
// Christmas Day 2026: its lines carry March 1996.
void placeSampleBoard(MemoryPlatform& platform);

// The worked example's KESTRAMO.DAT (CR LF line ends).
std::string exampleConfiguration();

// The worked example's day log, SYSOP.LOG (CR LF line ends).
std::string exampleDayLog();

// The worked example's board in memory: the working directory /board with
// its KESTRAMO.DAT, and C:\BOARD\LOGS\SYSOP.LOG and C:\BOARD\DISPLAY.
void placeWorkedExample(MemoryPlatform& platform);

// Runs the whole program in memory on the board and returns the exit status.
int runInMemory(MemoryPlatform& platform);

// A run that reads the day logs with the reference line analysis, or with
// the program's reader and the given threads.
RunOptions referenceReading();
RunOptions fastReading(const AnalysisThreads& threads);

// The host path of an absolute path: its components below the root.
HostPath componentsOf(const std::filesystem::path& path);

// A scratch directory that is removed with everything in it.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  const std::string& path() const { return path_; }
  void write(const std::string& relative, std::string_view contents) const;
  std::string read(const std::string& relative) const;
  bool exists(const std::string& relative) const;
  // Names in the directory (not recursive), sorted.
  std::vector<std::string> list(const std::string& relative = ".") const;

 private:
  std::string path_;
};

struct BinaryRun {
  int status = -1;
  std::string output;
  std::string errors;  // standard error
};

// The status of a run whose user may not reach the binary (a single-thread
// run as nobody with the scratch directories below a closed directory).
inline constexpr int kBinaryUnreachable = 124;

struct BinaryOptions {
  // RLIMIT_NOFILE of the child; negative: inherited.
  int openFileLimit = -1;
  // No thread beyond the main one: the child runs as a user of its own
  // (nobody, when the tests run as root) with RLIMIT_NPROC 1.
  bool singleThread = false;
  // The child is killed by SIGALRM after this long, so a run that blocks
  // (on a FIFO, say) fails its test instead of hanging the suite.
  unsigned timeoutSeconds = 120;
  // NAME=value entries added to (or replacing in) the inherited environment,
  // which has none of the programs' settings (see programSettingNames).
  std::vector<std::string> environment;
};

// Runs the built kestramo in directory with its standard output redirected
// to a file; arguments are passed one by one. The child inherits no file
// descriptor but 0, 1 and 2. When KESTRAMO_TEST_WRAPPER is set (for example
// to "valgrind --error-exitcode=1"), the binary runs under that command.
BinaryRun runBinary(const std::string& directory, const std::vector<std::string>& arguments,
                    const BinaryOptions& options = {});
// The same for another built program (KESTRAMO_HISTORY_BINARY, say).
BinaryRun runProgram(const std::string& program, const std::string& directory,
                     const std::vector<std::string>& arguments, const BinaryOptions& options = {});

// The environment variables that change what the programs do: NO_COLOR and
// KESTRAMO_DRIVE_A to KESTRAMO_DRIVE_Z. Every child of a test starts without
// the test runner's own values of them, so a caller's NO_COLOR or drive
// mapping cannot change what a test sees; a test that needs one sets it for
// its child.
std::vector<std::string> programSettingNames();
// Whether NAME=value sets one of them.
bool isProgramSetting(std::string_view variable);
// env(1) options that unset them all, for a shell command line.
std::string unsetProgramSettings();

// A child's environment: this process's without the programs' settings and
// without the names that extra sets, then the NAME=value entries of extra.
std::vector<std::string> childEnvironment(const std::vector<std::string>& extra);

// The words as exec takes them (an argv or an envp): pointers into the
// strings, which must outlive the result, then a null.
std::vector<char*> execWords(std::vector<std::string>& words);

// A copy of the built kestramo in directory, readable and executable by
// every user, and the path that starts it: a user other than the build's
// owner may not enter the build tree (a clone below a home of mode 700).
// In a cross build the copy is started through a launcher of its own there,
// since the emulator has to open the program itself as that user.
std::string reachableProgramCopy(const std::string& directory);

// True when the binary runs under a wrapper such as valgrind, or under the
// emulator of a cross build (which opens descriptors and starts threads of
// its own as well).
bool binaryIsWrapped();

// The fuzz target's seeds (fuzz/corpus/TARGET) and then the inputs of its
// findings (fuzz/regressions/TARGET), each with its path, for the suite to
// replay through the target's property check; seeds counts the first.
struct FuzzInput {
  std::filesystem::path path;
  std::string bytes;
};
std::vector<FuzzInput> fuzzInputs(const std::string& target, std::size_t& seeds);

}  // namespace kestramo::test_support

#endif  // KESTRAMO_TESTS_TEST_SUPPORT_H_
