#include <dlfcn.h>

#include "platform/shared_library.h"

namespace kestramo {

void* sharedLibrarySymbol(const char* library, const char* symbol) {
  // Never closed: what it returns stays valid for the whole process.
  void* handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
  return handle != nullptr ? ::dlsym(handle, symbol) : nullptr;
}

}  // namespace kestramo
