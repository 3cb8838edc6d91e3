/*
 * Tells what kind of thing a database name stands for, and puts host error codes into words.
 * inspectNamedFile() opens the name and classifies the handle; only when nothing is found there
 * does it look at the name itself. Refusals go through refused(), which pairs the failure number
 * with the system's text.
 */
#include <windows.h>

#include <string>

#include "platform/database_files.h"
#include "platform/windows/windows_errors.h"
#include "platform/windows/windows_paths.h"
#include "text/failure.h"

namespace kestramo {

namespace {

Status refused(const std::string& path, DWORD error) {
  return Status(windowsFailureFor(HostOperation::kNameInspect, error), path,
                windowsErrorText(error));
}

}  // namespace

Status inspectNamedFile(const std::string& path, NamedFile& named) {
  const std::wstring wide = wideOf(path);
  // Opened rather than asked for its attributes, so that a link (a
  // reparse point) is followed to what it stands for.
  const HANDLE file =
      CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // The open asks for no access rights, only for a look at the name, and backup semantics let a
  // directory open too.
  if (file != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    const DWORD type = GetFileType(file);
    CloseHandle(file);
    if (known && (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      named = NamedFile::kDirectory;
      return Status(kBadFileName, path, windowsErrorText(ERROR_DIRECTORY));
    }
    // A device or a pipe opens as well; it is reported as kOther, still with success.
    named = type == FILE_TYPE_DISK ? NamedFile::kRegular : NamedFile::kOther;
    return Status();
  }
  const DWORD error = GetLastError();
  if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
    named = NamedFile::kUnreachable;
    return refused(path, error);
  }
  // This call does not follow a link, so a name that leads nowhere but is itself a reparse point
  // is a dangling link. Either way the caller gets the open's error, saved above.
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  named = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
              ? NamedFile::kDanglingLink
              : NamedFile::kMissing;
  return refused(path, error);
}

std::string databaseHostError(int error) { return windowsErrorText(static_cast<DWORD>(error)); }

bool databaseDiskFull(int error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}

}  // namespace kestramo
