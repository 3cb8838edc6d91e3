#include "platform/windows/windows_console_events.h"

#include <windows.h>

#include <map>

#include "platform/windows/windows_paths.h"

namespace kestramo {

namespace {

struct Notes {
  std::map<int, std::wstring> temporaryFiles;
  int nextSlot = 0;
  std::wstring reset;
  HANDLE console = INVALID_HANDLE_VALUE;
  DWORD consoleMode = 0;
  bool haveMode = false;
};

Notes& notes() {
  static Notes* shared = new Notes;  // never destroyed: the handler may run at exit
  return *shared;
}

BOOL WINAPI onConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      break;
    default:
      // Logoff and shutdown reach services only; the default is right there.
      return FALSE;
  }
  consoleEventLock().lock();  // held until the process is gone
  cleanUpForConsoleEvent();
  // Not ExitProcess: the main thread is still running, and the library's
  // own exit code would run under its feet.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(STATUS_CONTROL_C_EXIT));
  return TRUE;
}

}  // namespace

std::mutex& consoleEventLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

void installConsoleEventHandler() { SetConsoleCtrlHandler(onConsoleEvent, TRUE); }

int noteTemporaryFile(std::wstring path) {
  Notes& n = notes();
  const int slot = n.nextSlot++;
  n.temporaryFiles.emplace(slot, std::move(path));
  return slot;
}

void forgetTemporaryFile(int slot) {
  if (slot < 0) return;
  notes().temporaryFiles.erase(slot);
}

void prepareConsoleReset(std::string_view text) {
  const std::lock_guard<std::mutex> hold(consoleEventLock());
  notes().reset = wideOf(text);
}

void noteConsoleMode(void* output, unsigned long mode) {
  const std::lock_guard<std::mutex> hold(consoleEventLock());
  Notes& n = notes();
  n.console = output;
  n.consoleMode = mode;
  n.haveMode = true;
}

void cleanUpForConsoleEvent() {
  Notes& n = notes();
  // The temporary files are open with FILE_SHARE_DELETE: removing them
  // while the writer still holds them is allowed, and they are gone once
  // the process's handles close.
  for (const auto& [slot, path] : n.temporaryFiles) DeleteFileW(path.c_str());
  n.temporaryFiles.clear();
  if (n.haveMode) {
    if (!n.reset.empty()) {
      DWORD written = 0;
      WriteConsoleW(n.console, n.reset.data(), static_cast<DWORD>(n.reset.size()), &written,
                    nullptr);
    }
    SetConsoleMode(n.console, n.consoleMode);
  }
}

}  // namespace kestramo
