/*
 * Swaps the program's import slots for two file calls with functions that note each call and pass
 * it on to the system. The constructor saves the system's pointers and fills the slots, and the
 * destructor puts them back. The list and the saved pointers are shared by the whole program, so
 * watches must not overlap: a second would save notedFlush as systemFlush, which would then call
 * itself.
 */
#include "windows_call_watch.h"

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

// The program's import slots for the two calls: every call of them in the
// program, the product's code included, goes through these.
extern "C" {
extern decltype(&FlushFileBuffers) __imp_FlushFileBuffers;
extern decltype(&MoveFileExW) __imp_MoveFileExW;
}

namespace kestramo::test_support {
namespace {

std::mutex watchLock;
std::vector<std::string> noted;
decltype(&FlushFileBuffers) systemFlush = nullptr;
decltype(&MoveFileExW) systemMove = nullptr;

void note(std::string call) {
  // Released before the system call is made, so slow flushes don't hold up other threads.
  const std::lock_guard<std::mutex> hold(watchLock);
  noted.push_back(std::move(call));
}

BOOL WINAPI notedFlush(HANDLE file) {
  // Noted before the call, so a flush that fails is listed too.
  note("flush");
  return systemFlush(file);
}

BOOL WINAPI notedMove(LPCWSTR from, LPCWSTR to, DWORD flags) {
  std::string names;
  const struct {
    DWORD flag;
    const char* name;
  } known[] = {{MOVEFILE_REPLACE_EXISTING, "REPLACE_EXISTING"},
               {MOVEFILE_COPY_ALLOWED, "COPY_ALLOWED"},
               {MOVEFILE_DELAY_UNTIL_REBOOT, "DELAY_UNTIL_REBOOT"},
               {MOVEFILE_WRITE_THROUGH, "WRITE_THROUGH"}};
  // Flags 9 (1 | 8) give "REPLACE_EXISTING|WRITE_THROUGH"; bits outside the table leave no trace.
  for (const auto& k : known) {
    if ((flags & k.flag) != 0) names += (names.empty() ? "" : "|") + std::string(k.name);
  }
  note("move " + (names.empty() ? std::string("0") : names));
  return systemMove(from, to, flags);
}

template <typename Call>
void setSlot(Call& slot, Call value) {
  DWORD previous = 0;
  // Import slots may lie in read-only pages, where a plain store would fault.
  VirtualProtect(&slot, sizeof slot, PAGE_READWRITE, &previous);
  slot = value;
  VirtualProtect(&slot, sizeof slot, previous, &previous);
}

}  // namespace

WindowsCallWatch::WindowsCallWatch() {
  const std::lock_guard<std::mutex> hold(watchLock);
  noted.clear();
  // Saved before the swap, as another thread may call through a new slot at once.
  systemFlush = __imp_FlushFileBuffers;
  systemMove = __imp_MoveFileExW;
  setSlot(__imp_FlushFileBuffers, &notedFlush);
  setSlot(__imp_MoveFileExW, &notedMove);
}

WindowsCallWatch::~WindowsCallWatch() {
  const std::lock_guard<std::mutex> hold(watchLock);
  setSlot(__imp_FlushFileBuffers, systemFlush);
  setSlot(__imp_MoveFileExW, systemMove);
}

std::vector<std::string> WindowsCallWatch::calls() const {
  const std::lock_guard<std::mutex> hold(watchLock);
  return noted;
}

}  // namespace kestramo::test_support
