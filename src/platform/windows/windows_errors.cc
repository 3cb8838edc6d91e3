/*
 * Turns a Windows error code into the board's failure number, which depends on what was being
 * attempted, and into words. The small functions gathered in kFailures each serve one kind of
 * operation, mapping the codes they know and giving the rest a fallback. The same code can thus
 * come out differently: ERROR_FILE_NOT_FOUND is kFileNotFound for an input but kPathNotFound for
 * an output.
 */
#include "platform/windows/windows_errors.h"

#include <windows.h>

#include "platform/windows/windows_paths.h"
#include "text/failure.h"

namespace kestramo {

namespace {

bool isTooManyFiles(unsigned long error) { return error == ERROR_TOO_MANY_OPEN_FILES; }

bool isMissingDirectory(unsigned long error) {
  switch (error) {
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:  // a file where a directory should be
      return true;
    default:
      return false;
  }
}

bool isDiskFull(unsigned long error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}

// A code not singled out counts as a path that is not there, so a walk never yields kFileNotFound.
int directoryWalkFailure(unsigned long error) {
  if (error == ERROR_ACCESS_DENIED) return kPathFileAccessError;
  if (isTooManyFiles(error)) return kTooManyFiles;
  return kPathNotFound;
}

int inputOpenFailure(unsigned long error) {
  if (isMissingDirectory(error)) return kPathNotFound;
  if (error == ERROR_ACCESS_DENIED) return kPathFileAccessError;
  if (isTooManyFiles(error)) return kTooManyFiles;
  if (isWindowsHeldError(error)) return kPermissionDenied;
  return kFileNotFound;
}

int outputOpenFailure(unsigned long error) {
  if (error == ERROR_FILE_NOT_FOUND || isMissingDirectory(error)) return kPathNotFound;
  // A write-protected disk or medium, or a running program: the file cannot
  // be replaced.
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_CANT_RESOLVE_FILENAME:
      return kPathFileAccessError;
    default:
      break;
  }
  if (isWindowsHeldError(error)) return kPermissionDenied;
  // No handle, and no room for the new file alike: the board cannot create it.
  return kTooManyFiles;
}

// A full disk gets its own number only here; when an output is opened, the same code falls through
// to kTooManyFiles.
int writeFailure(unsigned long error) {
  if (isDiskFull(error)) return kDiskFull;
  if (isWindowsHeldError(error)) return kPermissionDenied;
  return kPathFileAccessError;
}

// A store's name that is not there is a missing file; any other refusal is
// a name the store cannot be reached by.
int nameInspectFailure(unsigned long error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? kFileNotFound
                                                                        : kPathFileAccessError;
}

int heldOrRefused(unsigned long error) {
  return isWindowsHeldError(error) ? kPermissionDenied : kPathFileAccessError;
}

// Filled by position: the six functions share one signature, so the compiler would not notice two
// of them swapped.
constexpr OperationFailures<unsigned long> kFailures{directoryWalkFailure, inputOpenFailure,
                                                     outputOpenFailure,    writeFailure,
                                                     nameInspectFailure,   heldOrRefused};

}  // namespace

int windowsFailureFor(HostOperation operation, unsigned long error) {
  return failureForOperation(kFailures, operation, error);
}

// The file is there but in use: another handle does not share it, or a lock covers the bytes.
bool isWindowsHeldError(unsigned long error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// The system allocates the text, which is freed once copied. Trailing line ends, spaces and full
// stops are trimmed: "Access is denied." loses its stop. If no text comes back for code 99999, the
// result is "error 99999".
std::string windowsErrorText(unsigned long error) {
  wchar_t* text = nullptr;
  // Inserts are ignored because no arguments are passed for the placeholders some messages hold.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPWSTR>(&text), 0,
      nullptr);
  std::string words;
  if (length > 0 && text != nullptr) words = narrowOf(std::wstring_view(text, length));
  if (text != nullptr) LocalFree(text);
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' ||
                            words.back() == '.')) {
    words.pop_back();
  }
  return words.empty() ? "error " + std::to_string(error) : words;
}

}  // namespace kestramo
