// The store's directory held by its descriptor, and an SQLite file system
// over the system's own ("unix") that reaches the store's files only
// through it. What SQLite asks of a file system, and how each is kept to
// the held directory:
//
// - xFullPathname: SQLite's own would resolve links by name and give back a
//   path string. Here the name is only ever an entry of the held directory
//   (no '/'), given back as it is; the journal's name is that name with
//   "-journal" after it, so it too is an entry of the directory.
// - xOpen of the database or its journal: the entry is reached as
//   /proc/self/fd/N/NAME, N the held descriptor. The kernel resolves
//   /proc/self/fd/N to the directory the descriptor holds, wherever it has
//   been moved to, and looks NAME up in it alone; the system's file system
//   then opens, locks and syncs that file as it would any other (its
//   directory sync opens /proc/self/fd/N, the same directory; a new
//   journal takes the database's mode and owner, which it reads by the same
//   form). A link at NAME is refused: nothing here follows one.
// - xOpen of a write-ahead log, its shared memory or a super-journal:
//   refused. The store never uses them; a store whose header asks for the
//   log is refused by the store's own code, with walAsked() telling why.
// - xOpen without a name (SQLite's own temporary files, for a statement's
//   undo or a large sort): passed to the system's file system, which makes
//   them in the temporary directory under names nobody can predict,
//   exclusively, and deletes them at once; they are never the store.
// - xDelete: unlinkat on the held descriptor, for the journal only; a
//   write-ahead log "deleted" is left where it is, since it was never seen.
//   The directory sync SQLite asks for is fsync of the held descriptor.
// - xAccess: fstatat/faccessat on the held descriptor. A write-ahead log
//   and its shared memory are never there, so a planted one is not opened;
//   any name with a '/' (a super-journal a hot journal names) is not there.
// - The rest (randomness, sleep, time, the last error, loadable modules):
//   the system's file system's own, which touch no file of the store.
//
// Nothing here needs the directories above the held one once it is held,
// so a writable ancestor (even one not sticky, another user's) can only
// swap what a later walk finds, never what SQLite reaches now.
//
// Covered by: StoreDirectory.ADirectorySwappedAfterTheWalkDoesNotLeadSqliteAway
// (open, journal, sync and delete after the directory was exchanged with
// another holding a journal), StoreDirectory.OnlyEntriesOfTheHeldDirectoryAreReached
// (access, full path names and deletes of other names and of a log),
// HistoryRecording.ARunKilledAtAnyMomentLeavesTheDatabaseBeforeOrAfter (a hot
// journal found and rolled back through the held directory),
// HistoryRecording.AWriteAheadLogPlantedBesideTheStoreIsNeverRead and
// HistoryRecording.OnlyTheHistorysOwnSchemaIsObeyed (a store in write-ahead
// mode), HistoryRecording.ANewStoreIsReadableByItsOwnerAlone (the aside).
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/posix_path_walk.h"
#include "platform/store_files.h"
#include "platform/store_vfs.h"
#include "text/failure.h"

namespace kestramo {

namespace {

// Room after the system's own file object for the name it is handed, which
// it keeps a pointer to for as long as the file is open.
constexpr std::size_t kNameRoom = 512;
constexpr const char* kJournalSuffix = "-journal";

std::size_t fileRoom(const sqlite3_vfs* base) {
  return (static_cast<std::size_t>(base->szOsFile) + 15) / 16 * 16;
}

bool endsWith(const std::string& text, const char* suffix) { return text.ends_with(suffix); }

// A name SQLite may only mean as an entry of the held directory.
bool isEntry(const char* name) {
  return name != nullptr && name[0] != '\0' && std::strchr(name, '/') == nullptr;
}

class PosixStoreDirectory final : public VfsStoreDirectory {
 public:
  PosixStoreDirectory(WalkedDirectory dir, std::string name, bool exists)
      : VfsStoreDirectory(std::move(name), exists, static_cast<unsigned long>(::getpid())),
        dir_(std::move(dir)) {}
  ~PosixStoreDirectory() override { unregisterVfs(); }

  // The system's file system under ours; false when there is none.
  bool registerVfs() {
    base_ = sqlite3_vfs_find("unix");
    if (base_ == nullptr) return false;
    vfs_.szOsFile = static_cast<int>(fileRoom(base_) + kNameRoom);
    vfs_.xOpen = &PosixStoreDirectory::open;
    vfs_.xDelete = &PosixStoreDirectory::remove;
    vfs_.xAccess = &PosixStoreDirectory::access;
    vfs_.xFullPathname = &PosixStoreDirectory::fullPathname;
    handOtherCallsOn<&base>(vfs_);
    return registerAs(this);
  }

  std::string databaseName(const std::string& name) const override { return name; }
  const struct stat& status() const { return dir_.status; }
  int fd() const { return dir_.fd.get(); }

  Status createAside(std::string& aside) override {
    for (int attempt = 0;; ++attempt) {
      aside = name_ + ".kestramo-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
      // Others may not read it: a new store is the sysop's to share.
      const int fd = ::openat(dir_.fd.get(), aside.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd >= 0) {
        ::close(fd);
        return Status();
      }
      if (errno != EEXIST || attempt == 99) {
        return refuse(below(dir_.where, aside), HostOperation::kOutputOpen, errno);
      }
    }
  }

  Status storeMissing() const override {
    return refuse(below(dir_.where, name_), HostOperation::kInputOpen, ENOENT);
  }
  Status storeNotWritable() const override {
    return refuse(below(dir_.where, name_), HostOperation::kOutputOpen, EACCES);
  }

  Status placeAside(const std::string& aside, bool& placed) override {
    placed = false;
    const int fd = dir_.fd.get();
    if (::linkat(fd, aside.c_str(), fd, name_.c_str(), 0) == 0) {
      ::unlinkat(fd, aside.c_str(), 0);
    } else {
      if (errno == EEXIST) return Status();
      // A file system without hard links still renames without replacing.
      if (::renameat2(fd, aside.c_str(), fd, name_.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) return Status();
        return refuse(below(dir_.where, name_), HostOperation::kReplace, errno);
      }
    }
    ::fsync(fd);
    placed = true;
    exists_ = true;
    return Status();
  }

  void remove(const std::string& name) override {
    if (isEntry(name.c_str())) ::unlinkat(dir_.fd.get(), name.c_str(), 0);
  }

 private:
  static PosixStoreDirectory* held(sqlite3_vfs* vfs) {
    return static_cast<PosixStoreDirectory*>(vfs->pAppData);
  }
  static sqlite3_vfs* base(sqlite3_vfs* vfs) { return held(vfs)->base_; }

  static int fullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    if (!isEntry(name) || std::strlen(name) + 1 > static_cast<std::size_t>(size)) {
      return SQLITE_CANTOPEN;
    }
    std::strcpy(out, name);
    return SQLITE_OK;
  }

  static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags,
                  int* outFlags) {
    PosixStoreDirectory& self = *held(vfs);
    if (name == nullptr) return self.base_->xOpen(self.base_, nullptr, file, flags, outFlags);
    if ((flags & SQLITE_OPEN_WAL) != 0) self.walAsked_ = true;
    if ((flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL)) == 0 || !isEntry(name)) {
      return SQLITE_CANTOPEN;
    }
    struct stat entry {};
    if (::fstatat(self.fd(), name, &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode)) {
      return SQLITE_CANTOPEN_SYMLINK;
    }
    const std::string through = "/proc/self/fd/" + std::to_string(self.fd()) + "/" + name;
    if (through.size() >= kNameRoom) return SQLITE_CANTOPEN;
    char* kept = reinterpret_cast<char*>(file) + fileRoom(self.base_);
    std::memcpy(kept, through.c_str(), through.size() + 1);
    // The name is a plain file name, never a URI with parameters.
    return self.base_->xOpen(self.base_, kept, file, flags & ~SQLITE_OPEN_URI, outFlags);
  }

  static int remove(sqlite3_vfs* vfs, const char* name, int syncDirectory) {
    PosixStoreDirectory& self = *held(vfs);
    if (!isEntry(name) || !endsWith(name, kJournalSuffix)) return SQLITE_OK;
    if (::unlinkat(self.fd(), name, 0) != 0) {
      return errno == ENOENT ? SQLITE_IOERR_DELETE_NOENT : SQLITE_IOERR_DELETE;
    }
    if (syncDirectory != 0 && ::fsync(self.fd()) != 0) return SQLITE_IOERR_DIR_FSYNC;
    return SQLITE_OK;
  }

  static int access(sqlite3_vfs* vfs, const char* name, int flags, int* result) {
    PosixStoreDirectory& self = *held(vfs);
    *result = 0;
    const std::string entry = name != nullptr ? name : "";
    if (!isEntry(name) || endsWith(entry, "-wal") || endsWith(entry, "-shm")) return SQLITE_OK;
    if (flags == SQLITE_ACCESS_EXISTS) {
      // A journal of no bytes holds nothing to roll back: not there.
      struct stat found {};
      *result = ::fstatat(self.fd(), name, &found, AT_SYMLINK_NOFOLLOW) == 0 &&
                (!S_ISREG(found.st_mode) || found.st_size > 0);
      return SQLITE_OK;
    }
    const int mode = flags == SQLITE_ACCESS_READWRITE ? (R_OK | W_OK) : R_OK;
    *result = ::faccessat(self.fd(), name, mode, AT_SYMLINK_NOFOLLOW) == 0;
    return SQLITE_OK;
  }

  WalkedDirectory dir_;
};

}  // namespace

Status openStoreDirectory(const std::string& path, bool forWriting,
                          std::unique_ptr<StoreDirectory>& directory) {
  std::vector<char> cwd(256);
  while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
    if (errno != ERANGE) return refuse(path, HostOperation::kDirectoryWalk, errno);
    cwd.resize(cwd.size() * 2);
  }
  const HostPath host = hostPathFrom(hostPathOf(cwd.data()), path);
  if (host.empty()) return refuse(path, HostOperation::kOutputOpen, EISDIR);
  constexpr const char* kShared =
      "refusing a database in a shared directory, where its journal could be planted";
  // SQLite opens exactly the name it is given: no other spelling is looked for.
  WalkedDirectory dir;
  if (Status walked = openParent(host, dir, true); !walked.ok()) return walked;
  if (dir.shared) return Status(kPathFileAccessError, dir.where, kShared);
  FinalEntry entry;
  if (Status resolved = resolveFinal(dir, host.back(), nullptr, HostOperation::kOutputOpen, entry);
      !resolved.ok()) {
    return resolved;
  }
  // A link's database keeps its journal where the link leads.
  if (dir.shared) return Status(kPathFileAccessError, dir.where, kShared);
  // The owner of the directory may plant a journal there that SQLite would
  // roll back into the store before anything of it is checked, or give the
  // store's name to a file of this user's by a hard link: the directory
  // must be this user's own, or root's.
  if (forWriting && dir.status.st_uid != ::geteuid() && dir.status.st_uid != 0) {
    return Status(kPathFileAccessError, dir.where,
                  "refusing a database in a directory owned by another user, who could plant its "
                  "journal");
  }
  if (entry.exists && !S_ISREG(entry.status.st_mode)) {
    return Status(kPathFileAccessError, below(dir.where, entry.name), "not a regular file");
  }
  // A second name for the store is a way into it that nothing here judged.
  if (forWriting && entry.exists && entry.status.st_nlink > 1) {
    return Status(kPathFileAccessError, below(dir.where, entry.name),
                  "refusing a database that has another name (a hard link)");
  }
  // SQLite is led to the held directory by the kernel's name for its
  // descriptor; where /proc is not there, or names something else, there
  // is no name that cannot be swapped.
  struct stat through {};
  const std::string self = "/proc/self/fd/" + std::to_string(dir.fd.get());
  if (::stat(self.c_str(), &through) != 0 || !sameFile(through, dir.status)) {
    return Status(kPathFileAccessError, dir.where,
                  "the database's directory has no name it can be opened by");
  }
  auto held = std::make_unique<PosixStoreDirectory>(std::move(dir), entry.name, entry.exists);
  if (!held->registerVfs()) {
    return Status(kPathFileAccessError, path, "SQLite has no file system for this host");
  }
  directory = std::move(held);
  return Status();
}

}  // namespace kestramo
