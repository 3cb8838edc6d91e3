#include "tmux_session.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "test_support.h"

namespace kestramo {

namespace {

constexpr const char* kDoneTitle = "kestramo-pane-done:";

std::string uniqueSocketName() {
  static std::atomic<int> counter{0};
  std::random_device random;
  return "kestramo-test-" + std::to_string(random()) + "-" + std::to_string(counter++);
}

}  // namespace

std::string commandOutput(const std::string& commandLine) {
  std::string output;
  FILE* pipe = popen(commandLine.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  return output;
}

std::string shellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

bool TmuxSession::available() { return std::system("tmux -V > /dev/null 2>&1") == 0; }

TmuxSession::TmuxSession(int columns, int rows)
    : socket_(uniqueSocketName()), columns_(columns), rows_(rows) {}

TmuxSession::~TmuxSession() {
  if (!started_) return;
  // The server leaves its socket behind; remove it too.
  std::string socketPath = tmux("display-message -p '#{socket_path}'");
  while (!socketPath.empty() && socketPath.back() == '\n') socketPath.pop_back();
  tmux("kill-server");
  if (!socketPath.empty()) {
    std::error_code ignored;
    std::filesystem::remove(socketPath, ignored);
  }
}

std::string TmuxSession::tmux(const std::string& arguments) const {
  // A tmux around the test run must not be taken for this one's server, and
  // the panes start without the caller's settings for the programs.
  return commandOutput("env -u TMUX " + test_support::unsetProgramSettings() + "tmux -u -L " +
                       socket_ + " -f /dev/null " + arguments + " 2>/dev/null");
}

std::string TmuxSession::query(const std::string& format) const {
  std::string value = tmux("display-message -p -t pane " + shellQuote(format));
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
  return value;
}

bool TmuxSession::run(const std::string& shellCommand, std::chrono::milliseconds timeout) {
  start(shellCommand);
  return waitForEnd(timeout);
}

void TmuxSession::start(const std::string& shellCommand) {
  // The pane title is set after the command, in the same byte stream as its
  // output: once tmux shows the title, it has taken in everything before it.
  // The shell then sleeps so the pane keeps the final screen unchanged. As
  // at an interactive prompt, a Ctrl-C or Ctrl-\\ typed into the pane ends
  // the program but not the shells (a caught signal is not inherited by the
  // program).
  const std::string script = "trap : INT QUIT\n(\ntrap : INT QUIT\n" + shellCommand +
                             "\n)\nstatus=$?\nprintf '\\033]2;" + kDoneTitle +
                             "%d\\033\\\\' \"$status\"\nexec sleep 3600\n";
  tmux("start-server \\; set-option -g status off \\; new-session -d -x " +
       std::to_string(columns_) + " -y " + std::to_string(rows_) + " -s pane sh -c " +
       shellQuote(script));
  started_ = true;
}

bool TmuxSession::waitForEnd(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string title = tmux("display-message -p -t pane '#{pane_title}'");
    if (title.rfind(kDoneTitle, 0) == 0) {
      exitStatus_ = std::atoi(title.c_str() + std::char_traits<char>::length(kDoneTitle));
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void TmuxSession::sendKeys(const std::string& keys) const { tmux("send-keys -t pane " + keys); }

std::vector<std::string> TmuxSession::capturePane(const std::string& options) const {
  const std::string screen = tmux("capture-pane -p " + options + " -t pane");
  std::vector<std::string> result;
  std::size_t start = 0;
  while (start < screen.size()) {
    std::size_t end = screen.find('\n', start);
    if (end == std::string::npos) end = screen.size();
    std::string row = screen.substr(start, end - start);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    result.push_back(row);
    start = end + 1;
  }
  return result;
}

std::vector<std::string> TmuxSession::rows(bool withEscapes) const {
  std::vector<std::string> result = capturePane(withEscapes ? "-e" : "");
  result.resize(static_cast<std::size_t>(rows_));
  return result;
}

std::vector<std::string> TmuxSession::history() const {
  if (query("#{history_size}") == "0") return {};
  return capturePane("-S - -E -1");
}

std::vector<std::string> TmuxSession::joinedLines(bool withEscapes) const {
  std::vector<std::string> result =
      capturePane(std::string("-J -S -") + (withEscapes ? " -e" : ""));
  while (!result.empty() && result.back().empty()) result.pop_back();
  return result;
}

int lastRowWith(const std::vector<std::string>& rows, const std::string& text) {
  for (int row = static_cast<int>(rows.size()) - 1; row >= 0; --row) {
    if (rows[static_cast<std::size_t>(row)].find(text) != std::string::npos) return row;
  }
  return -1;
}

}  // namespace kestramo
