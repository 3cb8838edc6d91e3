#include <windows.h>

#include <string>

#include "platform/database_files.h"
#include "platform/windows_errors.h"
#include "platform/windows_paths.h"
#include "text/failure.h"

namespace kestramo {

NamedFile inspectNamedFile(const std::string& path) {
  const std::wstring wide = wideOf(path);
  // Opened rather than asked for its attributes, so that a link (a
  // reparse point) is followed to what it stands for.
  const HANDLE file =
      CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    const DWORD type = GetFileType(file);
    CloseHandle(file);
    if (known && (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return {NamedFile::Kind::kDirectory, windowsErrorText(ERROR_DIRECTORY)};
    }
    return {type == FILE_TYPE_DISK ? NamedFile::Kind::kRegular : NamedFile::Kind::kOther, ""};
  }
  const DWORD error = GetLastError();
  if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
    return {NamedFile::Kind::kUnreachable, windowsErrorText(error)};
  }
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return {NamedFile::Kind::kDanglingLink, windowsErrorText(error)};
  }
  return {NamedFile::Kind::kMissing, windowsErrorText(error)};
}

// Who may create files beside the database is the directory's access
// control list's business here, which the sysop sets; the name is SQLite's
// as given.
std::string guardedDatabaseName(const std::string& path) { return path; }

std::string createAsideOf(const std::string& path) {
  for (int attempt = 0;; ++attempt) {
    std::string aside =
        path + ".kestramo-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
    const HANDLE file = CreateFileW(wideOf(aside).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      return aside;
    }
    const DWORD error = GetLastError();
    if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 99) {
      throw Failure(kPathFileAccessError, windowsErrorText(error));
    }
  }
}

bool placeWithoutReplacing(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move refuses a name that is
  // taken, in the same step that would take it; write-through makes the
  // new name last before the call returns.
  if (MoveFileExW(wideOf(from).c_str(), wideOf(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0) {
    return true;
  }
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return false;
  throw Failure(kPathFileAccessError, windowsErrorText(error));
}

void removeIfThere(const std::string& path) { DeleteFileW(wideOf(path).c_str()); }

std::string databaseHostError(int error) { return windowsErrorText(static_cast<DWORD>(error)); }

bool databaseDiskFull(int error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}

}  // namespace kestramo
