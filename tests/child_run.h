// A run of a built program as a child process, for tests that must do
// something to it while it runs (send it a signal) or start it in a way the
// shared helpers do not (as another user, under a file-size limit, with a
// signal ignored as nohup does). Standard output comes through a pipe, so a
// file-size limit applies to the bulletins alone; standard error goes to a
// file.
#ifndef KESTRAMO_TESTS_CHILD_RUN_H_
#define KESTRAMO_TESTS_CHILD_RUN_H_

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "test_support.h"

namespace kestramo::test_support {

struct ChildOptions {
  std::vector<std::string> environment;  // NAME=value, added (programSettingNames)
  int user = -1;                         // a user id to run as (needs root)
  long fileSizeLimit = -1;               // RLIMIT_FSIZE in bytes
  long addressSpaceLimit = -1;           // RLIMIT_AS in bytes
  int ignoredSignal = 0;                 // ignored when the program starts
  unsigned timeoutSeconds = 120;         // then SIGALRM ends the child
  std::vector<int> closedDescriptors;    // closed before the program starts (0, 1, 2)
};

struct ChildEnd {
  bool signalled = false;
  int number = -1;  // the exit status, or the signal's number
  std::string output;
  std::string errors;
  // As a shell reports it in $?.
  int shellStatus() const { return signalled ? 128 + number : number; }
};

class ChildRun {
 public:
  ChildRun(const std::string& binary, const std::string& directory,
           const std::vector<std::string>& arguments, const ChildOptions& options = {}) {
    char errorsPath[] = "/tmp/kestramo-stderr-XXXXXX";
    errors_ = ::mkostemp(errorsPath, O_CLOEXEC);
    errorsPath_ = errorsPath;
    std::vector<std::string> words{binary};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const std::vector<char*> argv = execWords(words);
    std::vector<std::string> environment = options.environment;
    const std::vector<std::string> unset = programSettingNames();
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      // Whatever the test runner was started with, the child starts plain.
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                         SIGPROF, SIGXCPU, SIGXFSZ, SIGPIPE}) {
        ::signal(signal, SIG_DFL);
      }
      if (options.ignoredSignal != 0) ::signal(options.ignoredSignal, SIG_IGN);
      if (::chdir(directory.c_str()) != 0) _exit(126);
      if (::dup2(output[1], STDOUT_FILENO) < 0) _exit(126);
      if (errors_ < 0 || ::dup2(errors_, STDERR_FILENO) < 0) _exit(126);
      for (const std::string& name : unset) ::unsetenv(name.c_str());
      for (std::string& entry : environment) ::putenv(entry.data());
      if (options.user >= 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(options.user)) != 0 ||
            ::setuid(static_cast<uid_t>(options.user)) != 0) {
          _exit(125);
        }
      }
      if (options.fileSizeLimit >= 0) {
        const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                           static_cast<rlim_t>(options.fileSizeLimit)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
      }
      if (options.addressSpaceLimit >= 0) {
        const rlimit limit{static_cast<rlim_t>(options.addressSpaceLimit),
                           static_cast<rlim_t>(options.addressSpaceLimit)};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
      }
      // A signal that dumps core (SIGQUIT) must leave no core file in the board.
      const rlimit noCore{0, 0};
      if (::setrlimit(RLIMIT_CORE, &noCore) != 0) _exit(125);
      for (int fd : options.closedDescriptors) ::close(fd);
      ::alarm(options.timeoutSeconds);
      ::execv(argv[0], argv.data());
      _exit(127);
    }
    ::close(output[1]);
    output_ = output[0];
  }
  ~ChildRun() {
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      finish();
    }
    if (output_ >= 0) ::close(output_);
    if (errors_ >= 0) ::close(errors_);
    ::unlink(errorsPath_.c_str());
  }
  ChildRun(const ChildRun&) = delete;
  ChildRun& operator=(const ChildRun&) = delete;

  bool started() const { return pid_ > 0; }
  void signal(int number) const { ::kill(pid_, number); }

  // Reads standard output to its end and waits for the child.
  ChildEnd finish() {
    ChildEnd end;
    char buffer[65536];
    for (ssize_t n; output_ >= 0 && (n = ::read(output_, buffer, sizeof buffer)) != 0;) {
      if (n > 0) {
        end.output.append(buffer, static_cast<std::size_t>(n));
      } else if (errno != EINTR) {
        break;
      }
    }
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0) {
    }
    waited_ = true;
    end.signalled = WIFSIGNALED(status);
    end.number = end.signalled ? WTERMSIG(status) : WEXITSTATUS(status);
    if (FILE* errors = std::fopen(errorsPath_.c_str(), "rb")) {
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, errors)) > 0;) {
        end.errors.append(buffer, n);
      }
      std::fclose(errors);
    }
    return end;
  }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  int errors_ = -1;
  bool waited_ = false;
  std::string errorsPath_;
};

}  // namespace kestramo::test_support

#endif  // KESTRAMO_TESTS_CHILD_RUN_H_
