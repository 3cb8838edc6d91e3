#include "test_support.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "run/run_statistics.h"

namespace kestramo::test_support {

namespace fs = std::filesystem;

std::string crlfLines(std::initializer_list<std::string_view> lines) {
  std::string result;
  for (std::string_view line : lines) {
    result.append(line);
    result.append("\r\n");
  }
  return result;
}

std::string crlfLines(const std::vector<std::string>& lines) {
  std::string result;
  for (const std::string& line : lines) result += line + "\r\n";
  return result;
}

std::string blanks(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

std::string bytes(int count, unsigned char value) {
  return std::string(static_cast<std::size_t>(count), static_cast<char>(value));
}

std::string quoted(std::string_view text) {
  std::string shown = "\"";
  for (unsigned char byte : text) {
    if (byte >= 32 && byte < 127) {
      shown += static_cast<char>(byte);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      shown += escape;
    }
  }
  return shown + "\"";
}

void showProgressLine(Console& console, std::string_view name, int marks) {
  console.printText("Processing: ");
  console.printText(name);
  console.printText("  ");
  const char kMarks[] = "-|/|\\";
  for (int m = 0; m < marks; ++m) {
    console.setColour(m % 15 + 1, 0);
    console.printText("\x1d");
    console.printText(std::string(1, kMarks[m % 5]));
  }
  console.setColour(10, 0);
  console.printText("\x1d");
  console.printText("... Processing Completed ...");
  console.endLine();
}

std::string bannerTranscript() {
  return crlfLines({
      "Corvane Door Statistics Generator Version 1.0",
      "KESTRAMO: free software for Linux, under the MIT License",
      "Help: README.md and KESTRAMO.DOC, or run kestramo --help",
      "Manual page: man kestramo",
      "",
  });
}

std::string todayText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

std::string boardConfiguration(const std::string& logDirectory, const std::string& doorBulletin,
                               const std::string& timeBulletin) {
  return crlfLines({"Title", "Subtitle", logDirectory, doorBulletin, timeBulletin, "1", "2", "3",
                    "4", "5", "6", "7"});
}

std::string doorRecords(int count) {
  std::string records;
  for (int i = 1; i <= count; ++i) {
    const std::string number = std::to_string(i);
    records += "D" + number + ",Door " + number + "\r\n";
  }
  return records;
}

std::string exampleConfiguration() {
  return crlfLines({"Night Owl Board", "Door Report", "C:\\BOARD\\LOGS",
                    "C:\\BOARD\\DISPLAY\\DOORS.ANS", "C:\\BOARD\\DISPLAY\\TIMES.ANS",
                    "11 ; first title", "10 ; second title", "15 ; period line", "9 ; labels",
                    "8 ; brackets", "15 ; counts", "12 ; bars", "STARMRCH,Star Merchant",
                    "DICE.EXE,Tavern Dice", "C:\\GAMES\\WORDHUNT,Galactic Word Hunt Championship"});
}

std::string exampleDayLog() {
  return crlfLines({
      "Logon: Rita Moreno on 03-13-1996 at 12:01 am",
      "   Opened door C:\\DOORS\\STARMRCH.BAT 1 on 03-13-1996 at 12:05 am",
      "   Opened door C:\\DOORS\\DICE.EXE 1 on 03-13-1996 at 12:40 am",
      "   Read messages in area 1",
      "   Opened door C:\\DOORS\\STARMRCH.BAT 1 on 03-13-1996 at 01:10 am",
      "   Opened door C:\\DOORS\\CHESS.BAT 1 on 03-13-1996 at 01:20 pm",
      "   Opened door C:\\DOORS\\CHESS.BAT 1 on 03-13-1996 at 01:25 pm",
      "   Opened door C:\\DOORS\\CHESS.BAT 1 on 03-13-1996 at 01:45 pm",
      "   Opened door C:\\DOORS\\STARMRCH.BAT 1 on 03-13-1996 at 08:00 pm",
      "   Opened door C:\\DOORS\\CHESS.BAT 1 on 03-13-1996 at 08:10 pm",
      "   Opened door C:\\DOORS\\CHESS.BAT 1 on 03-13-1996 at 08:20 pm",
      "   Opened door C:\\DOORS\\CHESS.BAT 1 on 03-13-1996 at 08:30 pm",
      "   Opened door C:\\DOORS\\CHESS.BAT 1 on 03-13-1996 at 08:40 pm",
      "Logoff: Rita Moreno on 03-13-1996 at 08:59 pm",
  });
}

void placeWorkedExample(MemoryPlatform& platform) {
  platform.files.setWorkingDirectory("/board");
  platform.files.addFile("/board/KESTRAMO.DAT", exampleConfiguration());
  platform.files.addFile("/BOARD/LOGS/SYSOP.LOG", exampleDayLog());
  platform.files.addDirectory("/BOARD/DISPLAY");
}

int runInMemory(MemoryPlatform& platform) { return runStatistics(platform); }

HostPath componentsOf(const fs::path& path) { return hostPathOf(path.string()); }

ScratchDirectory::ScratchDirectory() {
  std::string pattern = (fs::temp_directory_path() / "kestramo-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  // Make read-only leftovers of fault tests removable.
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(path_, ignored);
}

void ScratchDirectory::write(const std::string& relative, std::string_view contents) const {
  const fs::path target = fs::path(path_) / relative;
  fs::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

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
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::path(path_) / relative)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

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

bool isProgramSetting(std::string_view variable) {
  const std::vector<std::string> names = programSettingNames();
  return std::find(names.begin(), names.end(), variable.substr(0, variable.find('='))) !=
         names.end();
}

std::string unsetProgramSettings() {
  std::string options;
  for (const std::string& name : programSettingNames()) options += "-u " + name + " ";
  return options;
}

std::vector<std::string> childEnvironment(const std::vector<std::string>& extra) {
  const auto nameOf = [](std::string_view variable) {
    return variable.substr(0, variable.find('='));
  };
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    const bool replaced = std::any_of(extra.begin(), extra.end(), [&](const std::string& added) {
      return nameOf(added) == nameOf(variable);
    });
    if (!replaced && !isProgramSetting(variable)) variables.emplace_back(variable);
  }
  variables.insert(variables.end(), extra.begin(), extra.end());
  return variables;
}

std::vector<char*> execWords(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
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
  ScratchDirectory capture;
  const std::string outputPath = capture.path() + "/stdout";
  const std::string errorsPath = capture.path() + "/stderr";
  std::string binary = KESTRAMO_BINARY;
  const bool asNobody = options.singleThread && geteuid() == 0;
  if (asNobody) {
    // The build tree may lie below a home that nobody may enter; a copy in
    // the scratch directory is reachable wherever the scratch directories are.
    binary = capture.path() + "/kestramo";
    fs::copy_file(KESTRAMO_BINARY, binary);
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
    if (freopen(outputPath.c_str(), "wb", stdout) == nullptr) _exit(126);
    if (freopen(errorsPath.c_str(), "wb", stderr) == nullptr) _exit(126);
    if (close_range(3, ~0U, 0) != 0) {
      for (int fd = 3; fd < 1024; ++fd) close(fd);
    }
    if (options.openFileLimit >= 0) {
      const rlimit limit{static_cast<rlim_t>(options.openFileLimit),
                         static_cast<rlim_t>(options.openFileLimit)};
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(125);
    }
    if (options.singleThread) {
      if (asNobody && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(125);
      const rlimit limit{1, 1};
      if (setrlimit(RLIMIT_NPROC, &limit) != 0) _exit(125);
      if (access(binary.c_str(), X_OK) != 0) _exit(kBinaryUnreachable);
    }
    alarm(options.timeoutSeconds);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.output = capture.read("stdout");
  run.errors = capture.read("stderr");
  // A sanitizer's or wrapper's report still reaches the test's log.
  if (run.status != 0) std::fputs(run.errors.c_str(), stderr);
  return run;
}

}  // namespace kestramo::test_support
