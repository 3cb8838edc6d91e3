// A real terminal for end-to-end tests: a command runs in the only pane of a
// detached tmux session of a fixed size, on a tmux server of its own, and the
// test reads back what the pane shows. The server is killed when the session
// object goes away.
#ifndef KESTRAMO_TESTS_TMUX_SESSION_H_
#define KESTRAMO_TESTS_TMUX_SESSION_H_

#include <chrono>
#include <string>
#include <vector>

namespace kestramo {

class TmuxSession {
 public:
  // Whether a tmux that can run sessions is installed.
  static bool available();

  TmuxSession(int columns = 80, int rows = 25);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Runs a shell command line (sh -c) in the pane and waits until it has
  // ended and the pane has taken in all its output. The pane stays open,
  // showing the final screen. False when the timeout passes first.
  bool run(const std::string& shellCommand,
           std::chrono::milliseconds timeout = std::chrono::seconds(60));
  // The same in two steps, for a test that acts on the pane meanwhile.
  void start(const std::string& shellCommand);
  bool waitForEnd(std::chrono::milliseconds timeout = std::chrono::seconds(60));
  // Keys typed into the pane, in tmux's names ("C-c").
  void sendKeys(const std::string& keys) const;
  // The command's exit status; -1 before it ended.
  int exitStatus() const { return exitStatus_; }

  // One string per row of the pane, trailing blanks removed. With escapes,
  // each row carries tmux's SGR sequences for its colours and attributes
  // (one sequence per attribute, e.g. "\x1b[5m\x1b[91m").
  std::vector<std::string> rows(bool withEscapes = false) const;
  // The lines scrolled off the top of the pane, oldest first.
  std::vector<std::string> history() const;
  // The history and the pane, with wrapped lines joined into one and
  // trailing blanks removed, up to the last line that is not empty.
  std::vector<std::string> joinedLines(bool withEscapes = false) const;

  // A tmux format expanded for the pane, such as "#{window_bell_flag}".
  std::string query(const std::string& format) const;

 private:
  std::string tmux(const std::string& arguments) const;
  std::vector<std::string> capturePane(const std::string& options) const;

  std::string socket_;
  int columns_;
  int rows_;
  bool started_ = false;
  int exitStatus_ = -1;
};

// The standard output of a shell command line; empty when it cannot be run.
std::string commandOutput(const std::string& commandLine);

// The text quoted for a POSIX shell.
std::string shellQuote(const std::string& text);

// The last of the rows that holds the text, counted from 0; -1 if none does.
int lastRowWith(const std::vector<std::string>& rows, const std::string& text);

}  // namespace kestramo

#endif  // KESTRAMO_TESTS_TMUX_SESSION_H_
