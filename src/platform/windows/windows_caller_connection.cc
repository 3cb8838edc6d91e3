// The caller's connection on Windows: the SOCKET a board hands over in
// DOOR32.SYS, standard input and output, or the console for the sysop at
// the node. The console's keys come as input events and are turned into
// the bytes an ANSI terminal sends for them, so the door reads every
// caller alike; its output is drawn with virtual terminal processing, the
// board's code page 437 turned into the console's Unicode as the nightly
// run draws its screen.
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <cstdint>
#include <string>

#include "platform/caller_connection.h"
#include "text/cp437.h"

namespace kestramo {

namespace {

// The failure number a refused connection carries: the board's "path/file
// access error", as for any handle the host will not give.
constexpr int kRefusedConnection = 75;

std::uint64_t monotonicNow() { return GetTickCount64(); }

// The system's words for an error code, without the line end it adds.
std::string systemWords(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string words;
  if (length > 0 && text != nullptr) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                         nullptr, nullptr);
    words.resize(static_cast<std::size_t>(size > 0 ? size : 0));
    if (size > 0) {
      WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), words.data(), size, nullptr,
                          nullptr);
    }
  }
  if (text != nullptr) LocalFree(text);
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ')) {
    words.pop_back();
  }
  return words.empty() ? "error " + std::to_string(error) : words;
}

// The socket's and the standard streams' common part: once a read or a
// write has failed the caller is gone, and every call after says so at once.
class ByteConnection : public CallerConnection {
 public:
  std::uint64_t monotonicMilliseconds() override { return monotonicNow(); }
  bool endAsked() override { return false; }

 protected:
  Arrival lost() {
    gone_ = true;
    return Arrival::kGone;
  }

  bool gone_ = false;
};

class SocketConnection final : public ByteConnection {
 public:
  explicit SocketConnection(SOCKET socket) : socket_(socket) {}
  ~SocketConnection() override { WSACleanup(); }

  Arrival receive(int milliseconds, std::string& bytes) override {
    if (gone_) return Arrival::kGone;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket_, &readable);
    timeval wait{milliseconds / 1000, (milliseconds % 1000) * 1000};
    const int ready = select(0, &readable, nullptr, nullptr, &wait);
    if (ready == SOCKET_ERROR) return lost();
    if (ready == 0) return Arrival::kNothingYet;
    char buffer[4096];
    const int n = recv(socket_, buffer, sizeof buffer, 0);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
      return Arrival::kBytes;
    }
    if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) return Arrival::kNothingYet;
    return lost();
  }

  bool send(std::string_view bytes) override {
    while (!bytes.empty() && !gone_) {
      const int size = bytes.size() < 65536 ? static_cast<int>(bytes.size()) : 65536;
      const int n = ::send(socket_, bytes.data(), size, 0);
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
      } else if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(socket_, &writable);
        select(0, nullptr, &writable, nullptr, nullptr);
      } else {
        gone_ = true;
      }
    }
    return !gone_;
  }

 private:
  SOCKET socket_;
};

// Standard input and output as byte streams: a pipe is looked at with
// PeekNamedPipe, since Windows has no wait with a timeout on one.
class StreamConnection final : public ByteConnection {
 public:
  StreamConnection()
      : input_(GetStdHandle(STD_INPUT_HANDLE)), output_(GetStdHandle(STD_OUTPUT_HANDLE)) {
    pipe_ = GetFileType(input_) == FILE_TYPE_PIPE;
  }

  Arrival receive(int milliseconds, std::string& bytes) override {
    if (gone_) return Arrival::kGone;
    DWORD available = 0;
    if (pipe_) {
      const std::uint64_t end = monotonicNow() + static_cast<std::uint64_t>(milliseconds);
      for (;;) {
        if (!PeekNamedPipe(input_, nullptr, 0, nullptr, &available, nullptr)) return lost();
        if (available > 0) break;
        if (monotonicNow() >= end) return Arrival::kNothingYet;
        Sleep(10);
      }
    }
    char buffer[4096];
    DWORD got = 0;
    const DWORD ask = pipe_ && available < sizeof buffer ? available : sizeof buffer;
    if (!ReadFile(input_, buffer, ask, &got, nullptr) || got == 0) return lost();
    bytes.append(buffer, got);
    return Arrival::kBytes;
  }

  bool send(std::string_view bytes) override {
    while (!bytes.empty() && !gone_) {
      DWORD written = 0;
      const DWORD ask = bytes.size() < (1u << 20) ? static_cast<DWORD>(bytes.size()) : (1u << 20);
      if (!WriteFile(output_, bytes.data(), ask, &written, nullptr) || written == 0) {
        gone_ = true;
      } else {
        bytes.remove_prefix(written);
      }
    }
    return !gone_;
  }

 private:
  HANDLE input_;
  HANDLE output_;
  bool pipe_ = false;
};

// The bytes an ANSI terminal sends for the keys a door reads that have no
// character of their own.
const char* sequenceOf(WORD key) {
  switch (key) {
    case VK_UP:
      return "\x1b[A";
    case VK_DOWN:
      return "\x1b[B";
    case VK_RIGHT:
      return "\x1b[C";
    case VK_LEFT:
      return "\x1b[D";
    case VK_HOME:
      return "\x1b[H";
    case VK_END:
      return "\x1b[F";
    case VK_PRIOR:
      return "\x1b[5~";
    case VK_NEXT:
      return "\x1b[6~";
    default:
      return nullptr;
  }
}

class ConsoleConnection final : public CallerConnection {
 public:
  ConsoleConnection(HANDLE input, DWORD inputMode, HANDLE output, DWORD outputMode)
      : input_(input), inputMode_(inputMode), output_(output), outputMode_(outputMode) {
    // Each key as it is pressed, nothing echoed, Ctrl-C a key like any
    // other: the door draws everything and Q leaves.
    SetConsoleMode(input_,
                   inputMode_ & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                    ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT |
                                                    ENABLE_MOUSE_INPUT));
    SetConsoleMode(output_,
                   outputMode_ | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
  ~ConsoleConnection() override {
    SetConsoleMode(input_, inputMode_);
    SetConsoleMode(output_, outputMode_);
  }

  Arrival receive(int milliseconds, std::string& bytes) override {
    const DWORD waited = WaitForSingleObject(input_, static_cast<DWORD>(milliseconds));
    if (waited == WAIT_TIMEOUT) return Arrival::kNothingYet;
    if (waited != WAIT_OBJECT_0) return Arrival::kGone;
    INPUT_RECORD records[64];
    DWORD count = 0;
    if (!ReadConsoleInputW(input_, records, 64, &count)) return Arrival::kGone;
    const std::size_t before = bytes.size();
    for (DWORD i = 0; i < count; ++i) {
      if (records[i].EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
      if (!key.bKeyDown) continue;
      for (WORD repeat = 0; repeat < (key.wRepeatCount > 0 ? key.wRepeatCount : 1); ++repeat) {
        if (const char* sequence = sequenceOf(key.wVirtualKeyCode)) {
          bytes += sequence;
        } else if (key.uChar.UnicodeChar != 0 && key.uChar.UnicodeChar < 128) {
          bytes += static_cast<char>(key.uChar.UnicodeChar);
        }
      }
    }
    return bytes.size() > before ? Arrival::kBytes : Arrival::kNothingYet;
  }

  bool send(std::string_view bytes) override {
    const std::string text = cp437TextToUtf8(bytes);
    if (text.empty()) return true;
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) {
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                          size);
    }
    std::wstring_view rest = wide;
    while (!rest.empty()) {
      DWORD written = 0;
      if (!WriteConsoleW(output_, rest.data(), static_cast<DWORD>(rest.size()), &written,
                         nullptr) ||
          written == 0) {
        return false;
      }
      rest.remove_prefix(written);
    }
    return true;
  }

  std::uint64_t monotonicMilliseconds() override { return monotonicNow(); }
  bool endAsked() override { return false; }

 private:
  HANDLE input_;
  DWORD inputMode_;
  HANDLE output_;
  DWORD outputMode_;
};

}  // namespace

Status makeCallerConnection(const CallerLine& line, std::unique_ptr<CallerConnection>& connection) {
  connection.reset();
  switch (line.kind) {
    case CallerLine::Kind::kSocket: {
      WSADATA data{};
      const int started = WSAStartup(MAKEWORD(2, 2), &data);
      if (started != 0) {
        return Status(kRefusedConnection, "",
                      "no sockets: " + systemWords(static_cast<DWORD>(started)));
      }
      const auto socket = static_cast<SOCKET>(line.handle);
      int type = 0;
      int size = sizeof type;
      if (line.handle < 0 ||
          getsockopt(socket, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size) != 0) {
        WSACleanup();
        return Status(kRefusedConnection, "",
                      "handle " + std::to_string(line.handle) + " is not an open socket");
      }
      connection = std::make_unique<SocketConnection>(socket);
      return Status();
    }
    case CallerLine::Kind::kConsole: {
      HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
      HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
      DWORD inputMode = 0;
      DWORD outputMode = 0;
      // A door started without a console of its own (its streams
      // redirected) reads and writes them as a caller's.
      if (GetConsoleMode(input, &inputMode) && GetConsoleMode(output, &outputMode)) {
        connection = std::make_unique<ConsoleConnection>(input, inputMode, output, outputMode);
        return Status();
      }
      connection = std::make_unique<StreamConnection>();
      return Status();
    }
    case CallerLine::Kind::kStandardStreams:
      connection = std::make_unique<StreamConnection>();
      return Status();
  }
  return Status();
}

}  // namespace kestramo
