// The store's directory on Windows: opened once and held, without sharing
// delete, for as long as the store is used. While the handle is open the
// directory can be neither renamed nor removed, nor can any directory
// above it be renamed (the system refuses to move a directory below which
// a file is open), so the path SQLite's own file system is handed keeps
// naming the directory that was opened; the handle's final path is checked
// against the path's own after the open, so a directory swapped before it
// was opened is refused. Who may create files in it is the business of its
// access control list, which the sysop sets; a new store takes the
// directory's inherited permissions.
//
// SQLite's own file system is used through a thin one of ours that keeps
// the journal SQLite's rollback journal alone: a write-ahead log or its
// shared memory beside the store is never there to it (xAccess), never
// opened (xOpen refuses it and tells walAsked) and never removed (xDelete
// leaves it); every other call is SQLite's own.
#include <sqlite3.h>
#include <windows.h>

#include <atomic>
#include <string>

#include "platform/host_operation.h"
#include "platform/store_files.h"
#include "platform/store_vfs.h"
#include "platform/windows/windows_errors.h"
#include "platform/windows/windows_paths.h"
#include "text/failure.h"

namespace kestramo {

namespace {

Status refused(const std::string& path, HostOperation operation, DWORD error) {
  return Status(windowsFailureFor(operation, error), path, windowsErrorText(error));
}

// The final path of an open handle, "" when the system has none for it.
std::wstring finalPathOf(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(n + 1);
  }
}

bool isLogName(const char* name) {
  const std::string text = name != nullptr ? name : "";
  return text.ends_with("-wal") || text.ends_with("-shm");
}

class WindowsStoreDirectory final : public VfsStoreDirectory {
 public:
  WindowsStoreDirectory(HANDLE held, std::string prefix, std::string name, bool exists)
      : VfsStoreDirectory(std::move(name), exists, GetCurrentProcessId()),
        held_(held),
        prefix_(std::move(prefix)) {}
  ~WindowsStoreDirectory() override {
    unregisterVfs();
    CloseHandle(held_);
  }

  bool registerVfs() {
    base_ = sqlite3_vfs_find(nullptr);
    if (base_ == nullptr) return false;
    vfs_.szOsFile = base_->szOsFile;
    vfs_.xOpen = [](sqlite3_vfs* v, const char* name, sqlite3_file* file, int flags,
                    int* outFlags) {
      if ((flags & SQLITE_OPEN_WAL) != 0) {
        held(v)->walAsked_ = true;
        return SQLITE_CANTOPEN;
      }
      if ((flags & SQLITE_OPEN_SUPER_JOURNAL) != 0) return SQLITE_CANTOPEN;
      return base(v)->xOpen(base(v), name, file, flags, outFlags);
    };
    vfs_.xDelete = [](sqlite3_vfs* v, const char* name, int syncDirectory) {
      if (isLogName(name)) return SQLITE_OK;
      return base(v)->xDelete(base(v), name, syncDirectory);
    };
    vfs_.xAccess = [](sqlite3_vfs* v, const char* name, int flags, int* result) {
      if (isLogName(name)) {
        *result = 0;
        return SQLITE_OK;
      }
      return base(v)->xAccess(base(v), name, flags, result);
    };
    vfs_.xFullPathname = [](sqlite3_vfs* v, const char* name, int size, char* out) {
      return base(v)->xFullPathname(base(v), name, size, out);
    };
    handOtherCallsOn<&base>(vfs_);
    return registerAs(this);
  }

  std::string databaseName(const std::string& name) const override { return prefix_ + name; }

  Status createAside(std::string& aside) override {
    for (int attempt = 0;; ++attempt) {
      aside = name_ + ".kestramo-" + std::to_string(GetCurrentProcessId()) + "-" +
              std::to_string(attempt);
      const HANDLE file = CreateFileW(wideOf(prefix_ + aside).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return Status();
      }
      const DWORD error = GetLastError();
      if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 99) {
        return refused(prefix_ + aside, HostOperation::kOutputOpen, error);
      }
    }
  }

  Status storeMissing() const override {
    return refused(prefix_ + name_, HostOperation::kInputOpen, ERROR_FILE_NOT_FOUND);
  }
  Status storeNotWritable() const override {
    return refused(prefix_ + name_, HostOperation::kOutputOpen, ERROR_ACCESS_DENIED);
  }

  Status placeAside(const std::string& aside, bool& placed) override {
    // Without MOVEFILE_REPLACE_EXISTING the move refuses a name that is
    // taken, in the same step that would take it; write-through makes the
    // new name last before the call returns.
    placed = MoveFileExW(wideOf(prefix_ + aside).c_str(), wideOf(prefix_ + name_).c_str(),
                         MOVEFILE_WRITE_THROUGH) != 0;
    if (placed) {
      exists_ = true;
      return Status();
    }
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return Status();
    return refused(prefix_ + name_, HostOperation::kReplace, error);
  }

  void remove(const std::string& name) override { DeleteFileW(wideOf(prefix_ + name).c_str()); }

 private:
  static WindowsStoreDirectory* held(sqlite3_vfs* vfs) {
    return static_cast<WindowsStoreDirectory*>(vfs->pAppData);
  }
  static sqlite3_vfs* base(sqlite3_vfs* vfs) { return held(vfs)->base_; }

  HANDLE held_;
  std::string prefix_;  // the directory as the path names it, with its separator
};

}  // namespace

Status openStoreDirectory(const std::string& path, bool forWriting,
                          std::unique_ptr<StoreDirectory>& directory) {
  // The directory's ACL decides who may plant a journal there, as the
  // walk of the bulletins' names judges it; nothing more is asked of a
  // store to be written here.
  (void)forWriting;
  const std::size_t separator = path.find_last_of("\\/:");
  const std::string prefix = separator == std::string::npos ? "" : path.substr(0, separator + 1);
  const std::string name = path.substr(prefix.size());
  if (name.empty()) return Status(kPathFileAccessError, path, windowsErrorText(ERROR_DIRECTORY));
  const std::string where = prefix.empty() ? "." : prefix;
  const HANDLE held =
      CreateFileW(wideOf(where).c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    return refused(where, HostOperation::kDirectoryWalk, GetLastError());
  }
  // The path's directory, resolved now that the handle holds it, must be
  // the directory the handle holds.
  const HANDLE named =
      CreateFileW(wideOf(where).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  const std::wstring heldPath = finalPathOf(held);
  const bool same =
      named != INVALID_HANDLE_VALUE && !heldPath.empty() && finalPathOf(named) == heldPath;
  if (named != INVALID_HANDLE_VALUE) CloseHandle(named);
  if (!same) {
    CloseHandle(held);
    return Status(kPathFileAccessError, where,
                  "the directory was replaced while it was being checked");
  }
  const DWORD attributes = GetFileAttributesW(wideOf(path).c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    CloseHandle(held);
    return Status(kPathFileAccessError, path, "not a regular file");
  }
  auto store = std::make_unique<WindowsStoreDirectory>(held, prefix, name, exists);
  if (!store->registerVfs()) {
    return Status(kPathFileAccessError, path, "SQLite has no file system for this host");
  }
  directory = std::move(store);
  return Status();
}

}  // namespace kestramo
