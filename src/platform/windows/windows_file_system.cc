#include "platform/windows/windows_file_system.h"

// clang-format off
#include <windows.h>
#include <aclapi.h>
#include <bcrypt.h>
// clang-format on

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/lock_wait.h"
#include "platform/windows/windows_console_events.h"
#include "platform/windows/windows_errors.h"
#include "platform/windows/windows_paths.h"
#include "text/failure.h"
#include "text/text_ops.h"

namespace kestramo {

namespace {

constexpr int kTemporaryAttempts = 100;
constexpr std::size_t kTemporarySuffixLength = 6;
constexpr std::wstring_view kTemporaryLetters = L"0123456789abcdefghijklmnopqrstuvwxyz";
// A temporary file this old belongs to a run that was ended outright (the
// task killed, a power cut): no run keeps one longer than the moments
// between writing and moving it.
constexpr std::uint64_t kStaleTemporaryTicks = 5ull * 60 * 10'000'000;  // 100 ns ticks
// The attributes a replaced bulletin hands on to the new one; read-only
// never gets this far, and the rest describe the file's storage.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h) {}
  Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, INVALID_HANDLE_VALUE)) {}
  Handle& operator=(Handle&& other) noexcept {
    reset(std::exchange(other.h_, INVALID_HANDLE_VALUE));
    return *this;
  }
  ~Handle() { reset(); }
  HANDLE get() const { return h_; }
  HANDLE release() { return std::exchange(h_, INVALID_HANDLE_VALUE); }
  void reset(HANDLE h = INVALID_HANDLE_VALUE) {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = h;
  }
  explicit operator bool() const { return h_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
};

// Opens, waiting while another program holds the file; the last error is
// that of the last attempt.
Handle openWaiting(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                   DWORD flags, const HeldFilePatience& patience) {
  for (int attempt = 1;; ++attempt) {
    Handle h(CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr));
    if (h) return h;
    const DWORD error = GetLastError();
    if (!isWindowsHeldError(error) || attempt >= patience.attempts) {
      SetLastError(error);
      return Handle();
    }
    Sleep(patience.pauseMilliseconds);
  }
}

Status refuse(std::string hostPath, HostOperation operation, DWORD error) {
  return Status(windowsFailureFor(operation, error), std::move(hostPath), windowsErrorText(error));
}

Status refuse(std::string hostPath, int failure, std::string reason) {
  return Status(failure, std::move(hostPath), std::move(reason));
}

Status heldOpen(std::string hostPath, DWORD error) {
  return refuse(std::move(hostPath), kPermissionDenied,
                "held open by another program: " + windowsErrorText(error));
}

bool isDirectoryAttribute(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The directory of the path that is missing (or is a file), for the
// diagnostic line; its parent when every directory is there after all.
std::string missingPart(const HostPath& path) {
  const bool server = !path.empty() && path[0].starts_with("\\\\");
  for (std::size_t n = server ? 2 : 1; n < path.size(); ++n) {
    const HostPath prefix(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(n));
    if (!isDirectoryAttribute(GetFileAttributesW(widePathOf(prefix).c_str()))) {
      return windowsPathText(prefix);
    }
  }
  return windowsPathText(HostPath(path.begin(), path.end() - 1));
}

bool isMissingDirectory(DWORD error) {
  return error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_DRIVE ||
         error == ERROR_BAD_NETPATH || error == ERROR_BAD_NET_NAME;
}

std::string typeReason(DWORD type) {
  if (type == FILE_TYPE_CHAR) return "a character device, not a regular file";
  if (type == FILE_TYPE_PIPE) return "a pipe, not a regular file";
  return "not a regular file";
}

// The names the system keeps for its devices in every directory: a
// bulletin named NUL or COM1 is written to the device, as on the board.
bool isDeviceName(std::string_view name) {
  const std::size_t point = name.find('.');
  std::string stem = UpperCase(name.substr(0, point));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) &&
         stem[3] >= '1' && stem[3] <= '9';
}

class WindowsInputFile final : public InputFile {
 public:
  WindowsInputFile(Handle h, std::string hostPath)
      : InputFile(std::move(hostPath)), h_(std::move(h)) {}
  Status read(char* buffer, std::size_t size, std::size_t& count) override {
    count = 0;
    const DWORD ask = static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30));
    DWORD got = 0;
    if (!ReadFile(h_.get(), buffer, ask, &got, nullptr)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) return Status();
      return refuse(hostPath(), HostOperation::kRead, error);
    }
    count = got;
    return Status();
  }
  Status close() override {
    if (!h_) return Status();
    if (!CloseHandle(h_.release())) return refuse(hostPath(), HostOperation::kRead, GetLastError());
    return Status();
  }

 private:
  Handle h_;
};

// What a replacement needs once its bytes are written.
struct Replacement {
  std::wstring temporary;  // empty for a device
  std::wstring target;
  DWORD keptAttributes = 0;
  int note = -1;  // the console handler's note of the temporary file
};

class WindowsOutputFile final : public OutputFile {
 public:
  WindowsOutputFile(Handle h, Replacement replacement, std::string hostPath,
                    HeldFilePatience patience)
      : OutputFile(std::move(hostPath)),
        h_(std::move(h)),
        replacement_(std::move(replacement)),
        patience_(patience) {}
  ~WindowsOutputFile() override { discard(); }

  Status write(const char* bytes, std::size_t size) override {
    if (!h_) return refuse(hostPath(), HostOperation::kWrite, ERROR_INVALID_HANDLE);
    while (size > 0) {
      const DWORD ask = static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30));
      DWORD written = 0;
      if (!WriteFile(h_.get(), bytes, ask, &written, nullptr)) {
        return refuse(hostPath(), HostOperation::kWrite, GetLastError());
      }
      if (written == 0) return refuse(hostPath(), HostOperation::kWrite, ERROR_DISK_FULL);
      bytes += written;
      size -= written;
    }
    return Status();
  }

  Status commit() override {
    if (!h_) return Status();
    if (isDevice()) {
      if (CloseHandle(h_.release())) return Status();
      return refuse(hostPath(), HostOperation::kWrite, GetLastError());
    }
    Replacement& r = replacement_;
    // A file system that cannot flush (ERROR_INVALID_FUNCTION) still moves
    // the file soundly.
    if (!FlushFileBuffers(h_.get()) && GetLastError() != ERROR_INVALID_FUNCTION) {
      return fail(HostOperation::kWrite, GetLastError());
    }
    if (!CloseHandle(h_.release())) return fail(HostOperation::kWrite, GetLastError());
    if (r.keptAttributes != 0) SetFileAttributesW(r.temporary.c_str(), r.keptAttributes);
    for (int attempt = 1;; ++attempt) {
      DWORD error = 0;
      {
        const std::lock_guard<std::mutex> hold(consoleEventLock());
        if (MoveFileExW(r.temporary.c_str(), r.target.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
          forgetTemporaryFile(std::exchange(r.note, -1));
          r.temporary.clear();
          return Status();
        }
        error = GetLastError();
      }
      // Replacing a file that another program holds open is refused as a
      // sharing violation or, by some systems, as access denied.
      const bool held = isWindowsHeldError(error) || (error == ERROR_ACCESS_DENIED && targetHeld());
      if (!held) return fail(HostOperation::kReplace, error);
      if (attempt >= patience_.attempts) {
        Status refusal = heldOpen(hostPath(), error);
        discard();
        return refusal;
      }
      Sleep(patience_.pauseMilliseconds);
    }
  }

  void discard() override {
    h_.reset();
    Replacement& r = replacement_;
    const std::lock_guard<std::mutex> hold(consoleEventLock());
    if (!r.temporary.empty()) DeleteFileW(r.temporary.c_str());
    forgetTemporaryFile(std::exchange(r.note, -1));
    r.temporary.clear();
  }

  bool isDevice() const override { return replacement_.target.empty(); }

 private:
  bool targetHeld() const {
    Handle probe(CreateFileW(replacement_.target.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                             0, nullptr));
    return !probe && isWindowsHeldError(GetLastError());
  }

  Status fail(HostOperation operation, DWORD error) {
    Status refusal = refuse(hostPath(), operation, error);
    discard();
    return refusal;
  }

  Handle h_;
  Replacement replacement_;
  HeldFilePatience patience_;
};

// Unforeseeable, so that nobody else who may write the directory can take
// the name first.
bool temporaryName(const std::wstring& stem, std::wstring& name) {
  unsigned char random[kTemporarySuffixLength];
  if (BCryptGenRandom(nullptr, random, sizeof random, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
    return false;
  }
  name = stem;
  for (unsigned char byte : random) name += kTemporaryLetters[byte % kTemporaryLetters.size()];
  return true;
}

std::uint64_t ticksOf(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Temporary files of this bulletin left by a run that was ended outright;
// only old ones, as a run started alongside may be writing a fresh one.
// Best effort: what cannot be removed stays.
void removeStaleTemporaryFiles(const std::wstring& directory, const std::wstring& stem) {
  WIN32_FIND_DATAW found{};
  const std::wstring pattern = directory + L"\\" + stem + L"*";
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  do {
    const std::wstring_view name(found.cFileName);
    if (name.size() != stem.size() + kTemporarySuffixLength) continue;
    if (name.substr(stem.size()).find_first_not_of(kTemporaryLetters) != std::wstring_view::npos) {
      continue;
    }
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
      continue;
    }
    if (ticksOf(now) - ticksOf(found.ftLastWriteTime) < kStaleTemporaryTicks) continue;
    DeleteFileW((directory + L"\\" + std::wstring(name)).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// The owner of an object, as a copy of its SID; empty when it cannot be read.
std::vector<unsigned char> ownerOf(HANDLE object) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::vector<unsigned char> sid;
  if (GetSecurityInfo(object, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                      nullptr, &descriptor) == ERROR_SUCCESS &&
      owner != nullptr && IsValidSid(owner)) {
    const auto* bytes = static_cast<const unsigned char*>(owner);
    sid.assign(bytes, bytes + GetLengthSid(owner));
  }
  if (descriptor != nullptr) LocalFree(descriptor);
  return sid;
}

std::vector<unsigned char> processUser() {
  std::vector<unsigned char> sid;
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return sid;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
    const PSID user = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    const auto* bytes = static_cast<const unsigned char*>(user);
    sid.assign(bytes, bytes + GetLengthSid(user));
  }
  CloseHandle(token);
  return sid;
}

bool isWellKnown(const std::vector<unsigned char>& sid, WELL_KNOWN_SID_TYPE type) {
  unsigned char known[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof known;
  return CreateWellKnownSid(type, nullptr, known, &size) && sid.size() == size &&
         EqualSid(const_cast<unsigned char*>(sid.data()), known);
}

// Any user who may create files in a directory may plant a link there
// (a junction or, with the privilege, a symbolic link) aimed at one of our
// files, and have the bulletin replace it. A link is followed only when it
// belongs to this user, to the directory's owner, or to the system's
// administrators, who could replace the file themselves.
bool mayFollowLink(HANDLE link, const std::wstring& directory) {
  const std::vector<unsigned char> owner = ownerOf(link);
  if (owner.empty()) return false;
  if (owner == processUser()) return true;
  if (isWellKnown(owner, WinBuiltinAdministratorsSid) || isWellKnown(owner, WinLocalSystemSid)) {
    return true;
  }
  Handle dir(CreateFileW(directory.c_str(), READ_CONTROL, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return dir && owner == ownerOf(dir.get());
}

// Where a bulletin really goes: a reparse point at its name (a symbolic
// link) is followed to the file it leads to, so that the link survives the
// move. target becomes the file's own path.
Status followLink(HostPath& target, std::string& text) {
  const std::wstring wide = widePathOf(target);
  const std::wstring directory = widePathOf(HostPath(target.begin(), target.end() - 1));
  Handle link(CreateFileW(wide.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                          OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                          nullptr));
  if (!link) return refuse(text, HostOperation::kOutputOpen, GetLastError());
  if (!mayFollowLink(link.get(), directory)) {
    return refuse(text, kPathFileAccessError, "refusing to follow a link owned by another user");
  }
  Handle file(CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || isMissingDirectory(error)) {
      return refuse(text, kPathFileAccessError, "a link to a file that does not exist");
    }
    return refuse(text, HostOperation::kOutputOpen, error);
  }
  std::wstring final(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleW(file.get(), final.data(), static_cast<DWORD>(final.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return refuse(text, HostOperation::kOutputOpen, GetLastError());
    if (length < final.size()) {
      final.resize(length);
      break;
    }
    final.resize(length + 1);
  }
  target = hostPathOfWindows(final);
  text = windowsPathText(target);
  return Status();
}

}  // namespace

DriveMap systemDrives() { return windowsDrives(GetLogicalDrives() | (1ul << ('C' - 'A'))); }

WindowsFileSystem::WindowsFileSystem(DriveMap drives, HeldFilePatience patience,
                                     std::chrono::milliseconds lockWait)
    : HostFileSystem(std::move(drives), lockWait), patience_(patience) {}

HostPath WindowsFileSystem::workingDirectory() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    // A working directory the system cannot tell: an empty component can
    // never be found, so relative names then fail with 76.
    if (length == 0) return HostPath{std::string()};
    if (length < buffer.size()) {
      buffer.resize(length);
      return hostPathOfWindows(buffer);
    }
    buffer.resize(length + 1);
  }
}

Status WindowsFileSystem::openInput(const HostPath& path, std::unique_ptr<InputFile>& file) {
  std::string text = windowsPathText(path);
  if (path.size() < 2) return refuse(text, kPathFileAccessError, "a directory, not a file");
  const std::wstring wide = widePathOf(path);
  Handle h =
      openWaiting(wide, GENERIC_READ, kShareAll, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, patience_);
  if (!h) {
    const DWORD error = GetLastError();
    if (isMissingDirectory(error)) {
      return refuse(missingPart(path), HostOperation::kDirectoryWalk, error);
    }
    if (error == ERROR_ACCESS_DENIED && isDirectoryAttribute(GetFileAttributesW(wide.c_str()))) {
      return refuse(text, kPathFileAccessError, "a directory, not a file");
    }
    if (isWindowsHeldError(error)) return heldOpen(text, error);
    return refuse(text, HostOperation::kInputOpen, error);
  }
  // Only files on a disk are read: the console would wait for a typist and
  // a pipe might never end a line.
  if (const DWORD type = GetFileType(h.get()); type != FILE_TYPE_DISK) {
    return refuse(text, kPathFileAccessError, typeReason(type));
  }
  file = std::make_unique<WindowsInputFile>(std::move(h), std::move(text));
  return Status();
}

Status WindowsFileSystem::openOutput(const HostPath& path, std::unique_ptr<OutputFile>& file) {
  HostPath target = path;
  std::string text = windowsPathText(target);
  if (target.size() < 2) return refuse(text, kPathFileAccessError, "a directory, not a file");
  if (isDeviceName(target.back())) {
    Handle h(CreateFileW(widePathOf(target).c_str(), GENERIC_WRITE, kShareAll, nullptr,
                         OPEN_EXISTING, 0, nullptr));
    if (!h) return refuse(text, HostOperation::kOutputOpen, GetLastError());
    file = std::make_unique<WindowsOutputFile>(std::move(h), Replacement(), std::move(text),
                                               patience_);
    return Status();
  }
  DWORD attributes = GetFileAttributesW(widePathOf(target).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (isMissingDirectory(error)) {
      return refuse(missingPart(target), HostOperation::kDirectoryWalk, error);
    }
    if (error != ERROR_FILE_NOT_FOUND) return refuse(text, HostOperation::kOutputOpen, error);
  } else if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
             !isDirectoryAttribute(attributes)) {
    if (Status followed = followLink(target, text); !followed.ok()) return followed;
    attributes = GetFileAttributesW(widePathOf(target).c_str());
  }
  const std::wstring wide = widePathOf(target);
  Replacement r;
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (isDirectoryAttribute(attributes)) {
      return refuse(text, kPathFileAccessError, "a directory, not a file");
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      return refuse(text, kPathFileAccessError,
                    "the file is read-only (its read-only attribute is set)");
    }
    // Whether the bulletin could be replaced now: another program showing
    // it to a caller holds it without letting it be deleted.
    Handle probe = openWaiting(wide, DELETE, kShareAll, OPEN_EXISTING, 0, patience_);
    if (!probe) {
      const DWORD error = GetLastError();
      if (isWindowsHeldError(error)) return heldOpen(text, error);
      return refuse(text, HostOperation::kOutputOpen, error);
    }
    r.keptAttributes = attributes & kKeptAttributes;
  }
  const std::wstring directory = widePathOf(HostPath(target.begin(), target.end() - 1));
  // A name beginning with a point: the board's own names never do, so a
  // temporary file left by a crash is never taken for a bulletin.
  const std::wstring stem = L"." + wideOf(target.back()) + L".";
  removeStaleTemporaryFiles(directory, stem);
  Handle temp;
  for (int attempt = 0; attempt < kTemporaryAttempts && !temp; ++attempt) {
    std::wstring name;
    if (!temporaryName(stem, name)) {
      return refuse(text, kPathFileAccessError, "the system's random source failed");
    }
    r.temporary = directory + L"\\" + name;
    const std::lock_guard<std::mutex> hold(consoleEventLock());
    temp.reset(CreateFileW(r.temporary.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!temp) {
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
        if (isMissingDirectory(error)) {
          return refuse(missingPart(target), HostOperation::kDirectoryWalk, error);
        }
        return refuse(text, HostOperation::kOutputOpen, error);
      }
    } else {
      r.note = noteTemporaryFile(r.temporary);
    }
  }
  if (!temp) return refuse(text, kTooManyFiles, windowsErrorText(ERROR_FILE_EXISTS));
  r.target = wide;
  file = std::make_unique<WindowsOutputFile>(std::move(temp), std::move(r), std::move(text),
                                             patience_);
  return Status();
}

namespace {

class DirectoryLocks final : public OutputLock {
 public:
  // Closing a handle deletes its file and lets the lock go.
  std::vector<Handle> held;
};

struct LockedDirectory {
  std::wstring lockFile;
  std::string hostPath;  // the directory, as the failure line names it
  DWORD volume = 0;
  std::uint64_t index = 0;
};

// One try, without waiting. The file is opened as itself (a link at its name
// is not followed) and never written, so one planted there does nothing its
// planter could not do anyway. A file that cannot be made (a directory this
// user may not write, a full disk) leaves the run without the lock: the
// bulletin's own open then tells why, if it fails.
LockTry tryLock(const LockedDirectory& d, Handle& held) {
  held.reset(CreateFileW(
      d.lockFile.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
      FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (held) return LockTry::kTaken;
  const DWORD error = GetLastError();
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return LockTry::kBusy;
  // Denied while the file is there: the run that held it is deleting it,
  // or another run holds it on a system that answers so.
  if (error == ERROR_ACCESS_DENIED &&
      GetFileAttributesW(d.lockFile.c_str()) != INVALID_FILE_ATTRIBUTES) {
    return LockTry::kBusy;
  }
  return LockTry::kWithout;
}

}  // namespace

Status WindowsFileSystem::lockOutputs(const std::vector<HostPath>& paths,
                                      std::unique_ptr<OutputLock>& lock) {
  std::vector<LockedDirectory> directories;
  for (const HostPath& path : paths) {
    if (path.size() < 2) continue;
    const HostPath parent(path.begin(), path.end() - 1);
    const std::wstring wide = widePathOf(parent);
    Handle dir(CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!dir || !GetFileInformationByHandle(dir.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      continue;
    }
    LockedDirectory d;
    d.lockFile = (wide.ends_with(L'\\') ? wide : wide + L"\\") + wideOf(kOutputLockFileName);
    d.hostPath = windowsPathText(parent);
    d.volume = info.dwVolumeSerialNumber;
    d.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    const bool seen = std::any_of(directories.begin(), directories.end(), [&](const auto& o) {
      return o.volume == d.volume && o.index == d.index;
    });
    if (!seen) directories.push_back(std::move(d));
  }
  std::sort(directories.begin(), directories.end(), [](const auto& a, const auto& b) {
    return a.volume != b.volume ? a.volume < b.volume : a.index < b.index;
  });
  auto locks = std::make_unique<DirectoryLocks>();
  const Status taken = takeLocksInTurn(
      directories, lockWait(),
      [&](const LockedDirectory& d, LockTry& outcome) {
        Handle held;
        outcome = tryLock(d, held);
        if (outcome == LockTry::kTaken) locks->held.push_back(std::move(held));
        return Status();
      },
      [] { Sleep(20); });
  if (!taken.ok()) return taken;
  lock = std::move(locks);
  return Status();
}

}  // namespace kestramo
