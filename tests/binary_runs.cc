// The parts of the test support that need a POSIX host: scratch
// directories made by mkdtemp, and runs of the built binary in a child.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "test_support.h"

namespace kestramo::test_support {

namespace fs = std::filesystem;

// Gives tests scratch directories that vanish with their object, and runs a built program in a
// child process with its output captured. runProgram puts wrapper words, program and arguments
// into one list and the filtered environment into another, and execWords turns both into pointer
// arrays before the fork. The child redirects its streams, applies the limits and executes the
// program, while the parent waits and then reads the captured files. The string lists own the
// characters that the pointers refer to, so they must stay unchanged until the child has executed.
ScratchDirectory::ScratchDirectory() {
  std::string pattern = (fs::temp_directory_path() / "kestramo-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

// Uses the calls that report through an error code, so that a failed clean-up does not throw from
// the destructor.
ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  // Make read-only leftovers of fault tests removable.
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // Runs before the iterator moves on, so a directory that its owner could not read is opened up
    // before the iterator descends into it.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(path_, ignored);
}

// Makes the parent directories as needed and replaces a file that is already there.
void ScratchDirectory::write(const std::string& relative, std::string_view contents) const {
  const fs::path target = fs::path(path_) / relative;
  fs::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

// A file that cannot be opened reads as an empty string, so a test that must tell a missing file
// from an empty one needs exists as well.
std::string ScratchDirectory::read(const std::string& relative) const {
  std::ifstream in(fs::path(path_) / relative, std::ios::binary);
  std::ostringstream data;
  data << in.rdbuf();
  return data.str();
}

bool ScratchDirectory::exists(const std::string& relative) const {
  return fs::exists(fs::path(path_) / relative);
}

std::vector<std::string> ScratchDirectory::list(const std::string& relative) const {
  return sortedNames(fs::path(path_) / relative);
}

namespace {

// Splits at white space without regard to quotes, so "tool -q" gives two words and a path with a
// blank in it cannot be given. An unset variable gives no words.
std::vector<std::string> wrapperWords() {
  std::vector<std::string> words;
  const char* wrapper = std::getenv("KESTRAMO_TEST_WRAPPER");
  std::istringstream in(wrapper == nullptr ? "" : wrapper);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

}  // namespace

std::vector<std::string> programSettingNames() {
  std::vector<std::string> names{"NO_COLOR"};
  for (char drive = 'A'; drive <= 'Z'; ++drive)
    names.push_back(std::string("KESTRAMO_DRIVE_") + drive);
  return names;
}

// Takes NAME=value or a bare NAME, as find then returns npos and the whole text is kept. The name
// must match in full: NO_COLOR=1 is a setting and NO_COLORS=1 is not.
bool isProgramSetting(std::string_view variable) {
  const std::vector<std::string> names = programSettingNames();
  return std::find(names.begin(), names.end(), variable.substr(0, variable.find('='))) !=
         names.end();
}

// Each option ends in a blank, so the text can stand directly before the next word of a command
// line.
std::string unsetProgramSettings() {
  std::string options;
  for (const std::string& name : programSettingNames()) options += "-u " + name + " ";
  return options;
}

// Inherited settings of the program are dropped so that the caller's shell does not change a
// test's result. The extra variables are added after that filter, so a test can still set NO_COLOR
// itself.
std::vector<std::string> childEnvironment(const std::vector<std::string>& extra) {
  const auto nameOf = [](std::string_view variable) {
    return variable.substr(0, variable.find('='));
  };
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    // Without this a variable both inherited and given would stand twice in the list.
    const bool replaced = std::any_of(extra.begin(), extra.end(), [&](const std::string& added) {
      return nameOf(added) == nameOf(variable);
    });
    if (!replaced && !isProgramSetting(variable)) variables.emplace_back(variable);
  }
  variables.insert(variables.end(), extra.begin(), extra.end());
  return variables;
}

// The pointers lead into the given strings and end with the null that exec requires. Adding to the
// list or changing a string afterwards may leave them dangling.
std::vector<char*> execWords(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

std::string reachableProgramCopy(const std::string& directory) {
  const fs::perms reachable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec;
  // mkdtemp makes directories that only their owner can enter, so other users need this to reach
  // the copy.
  fs::permissions(directory, reachable);
  const std::string emulator = KESTRAMO_EMULATOR;
  const std::string program = directory + (emulator.empty() ? "/kestramo" : "/kestramo.program");
  fs::copy_file(KESTRAMO_PROGRAM_FILE, program, fs::copy_options::overwrite_existing);
  fs::permissions(program, reachable);
  if (emulator.empty()) return program;
  const std::string launcher = directory + "/kestramo";
  // The temporary stream is closed at the end of the statement, so the script is complete before
  // it can be run. "$@" hands on each argument unsplit; the single quotes do the same for the
  // path, which must hold no single quote.
  std::ofstream(launcher, std::ios::binary | std::ios::trunc)
      << "#!/bin/sh\nexec " << emulator << " '" << program << "' \"$@\"\n";
  fs::permissions(launcher, reachable);
  return launcher;
}

bool binaryIsWrapped() {
#ifdef KESTRAMO_EMULATED
  return true;
#else
  return !wrapperWords().empty();
#endif
}

BinaryRun runBinary(const std::string& directory, const std::vector<std::string>& arguments,
                    const BinaryOptions& options) {
  return runProgram(KESTRAMO_BINARY, directory, arguments, options);
}

BinaryRun runProgram(const std::string& built, const std::string& directory,
                     const std::vector<std::string>& arguments, const BinaryOptions& options) {
  // A directory apart from the one the program runs in, so the captured files do not show up among
  // the program's own.
  ScratchDirectory capture;
  const std::string outputPath = capture.path() + "/stdout";
  const std::string errorsPath = capture.path() + "/stderr";
  std::string binary = built;
  // The kernel does not hold root to the process limit, so under root the child has to become
  // another user for the limit to work.
  const bool asNobody = options.singleThread && geteuid() == 0;
  if (asNobody) {
    // The build tree may lie below a home that nobody may enter; a copy in
    // the scratch directory is reachable wherever the scratch directories are.
    binary = capture.path() + "/kestramo";
    fs::copy_file(built, binary);
    const fs::perms reachable = fs::perms::owner_all | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec;
    fs::permissions(binary, reachable);
    fs::permissions(capture.path(), reachable);
  }
  // Everything the child needs is built before the fork.
  std::vector<std::string> words = wrapperWords();
  words.push_back(binary);
  words.insert(words.end(), arguments.begin(), arguments.end());
  const std::vector<char*> argv = execWords(words);
  std::vector<std::string> variables = childEnvironment(options.environment);
  const std::vector<char*> envp = execWords(variables);
  BinaryRun run;
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(directory.c_str()) != 0) _exit(126);
    // Opened before the change of user, so the child can go on writing to files it could not open
    // afterwards.
    if (freopen(outputPath.c_str(), "wb", stdout) == nullptr) _exit(126);
    if (freopen(errorsPath.c_str(), "wb", stderr) == nullptr) _exit(126);
    // Closes what the test process had open, so the program starts with the three standard
    // streams; where the call fails, descriptors up to 1023 are closed one by one.
    if (close_range(3, ~0U, 0) != 0) {
      for (int fd = 3; fd < 1024; ++fd) close(fd);
    }
    if (options.openFileLimit >= 0) {
      const rlimit limit{static_cast<rlim_t>(options.openFileLimit),
                         static_cast<rlim_t>(options.openFileLimit)};
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(125);
    }
    if (options.singleThread) {
      // The group goes first, because after setuid the process no longer has the right to change
      // it.
      if (asNobody && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(125);
      const rlimit limit{1, 1};
      if (setrlimit(RLIMIT_NPROC, &limit) != 0) _exit(125);
      if (access(binary.c_str(), X_OK) != 0) _exit(kBinaryUnreachable);
    }
    // The alarm outlives exec, so a program that hangs is ended by SIGALRM unless it handles or
    // ignores that signal.
    alarm(options.timeoutSeconds);
    // Looks a name without a slash up on the PATH, so a wrapper can be given by its bare name.
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A death by signal becomes 128 plus its number, as in a shell: SIGKILL, 9, gives 137.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.output = capture.read("stdout");
  run.errors = capture.read("stderr");
  // A sanitizer's or wrapper's report still reaches the test's log.
  if (run.status != 0) std::fputs(run.errors.c_str(), stderr);
  return run;
}

}  // namespace kestramo::test_support
