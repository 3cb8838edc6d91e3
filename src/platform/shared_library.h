// A function of a library of the system, found when it is first wanted
// rather than mapped into every run at its start.
#ifndef KESTRAMO_PLATFORM_SHARED_LIBRARY_H_
#define KESTRAMO_PLATFORM_SHARED_LIBRARY_H_

namespace kestramo {

// The address of symbol in the library of that file name (as the system's
// loader looks for it), loaded once and kept; null when either is missing.
void* sharedLibrarySymbol(const char* library, const char* symbol);

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_SHARED_LIBRARY_H_
