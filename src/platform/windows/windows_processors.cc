#include "platform/windows/windows_processors.h"

#include <windows.h>

#include <bit>
#include <thread>

namespace kestramo {

unsigned usableProcessors() {
  // A process spans one processor group of at most 64 processors unless it
  // asks for more, which this one never does: the mask is the whole answer.
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  unsigned processors = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
    processors = static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process)));
  }
  if (processors == 0) processors = std::thread::hardware_concurrency();
  return processors == 0 ? 1u : processors;
}

}  // namespace kestramo
