// The history store's directory, judged entry by entry as a bulletin's path
// is and then held open for as long as the store is used. SQLite is handed
// the store's name together with the name of an SQLite file system ("VFS")
// of ours: on POSIX the name is the store's entry in the held directory and
// every file of the store (the database, its rollback journal, a new store
// made aside) is reached only through that directory's descriptor, never
// again by a path string, so a directory swapped or renamed after the walk
// cannot lead SQLite elsewhere; on Windows the held directory cannot be
// renamed while it is held, and the name is its path.
//
// Only the rollback journal is ever used. A write-ahead log or its shared
// memory file beside the store is never looked at, opened or removed, so a
// planted one cannot change what is read or overwrite the store.
//
// Every refusal is a Status from the host's error map (or plain words),
// naming the host path.
#ifndef KESTRAMO_PLATFORM_STORE_FILES_H_
#define KESTRAMO_PLATFORM_STORE_FILES_H_

#include <memory>
#include <string>

#include "text/status.h"

namespace kestramo {

class StoreDirectory {
 public:
  virtual ~StoreDirectory() = default;

  // The name to hand sqlite3_open_v2 for the entry name (the store, or an
  // aside of it), and the file system to open it with (nullptr: SQLite's
  // own). Both stay valid while this object lives; every connection
  // opened with them must be closed before it goes.
  virtual std::string databaseName(const std::string& name) const = 0;
  virtual const char* vfsName() const = 0;
  // The store's own entry in the directory.
  virtual const std::string& storeName() const = 0;
  // Whether the store's entry is a regular file now (false: none yet).
  virtual bool storeExists() const = 0;
  // Whether SQLite asked for a write-ahead log since this was opened (it
  // does so for a store whose header says it is in that mode): refused.
  virtual bool walAsked() const = 0;

  // The refusals the store's own code meets, in the host's words: no store
  // to read, and a store SQLite could open only for reading.
  virtual Status storeMissing() const = 0;
  virtual Status storeNotWritable() const = 0;

  // Creates an empty file under a name nothing else has, beside the store,
  // readable and writable by this user alone; its entry name in aside.
  virtual Status createAside(std::string& aside) = 0;
  // Gives the aside the store's name without ever replacing a file of that
  // name (placed false, the aside left, when there is one), and makes the
  // new name last.
  virtual Status placeAside(const std::string& aside, bool& placed) = 0;
  // Removes the entry when it is there; never fails.
  virtual void remove(const std::string& name) = 0;
};

// Walks path's directories, judges its last entry (following a link to
// where it leads) and holds the directory that entry is in. A store in a
// directory that others than its owner may write is refused, as any entry
// another user planted on the way is. A store to be written must also be
// in a directory of this user's or root's, and have no second name: its
// writer would otherwise roll a journal planted there into it, or write
// into a file another user named.
Status openStoreDirectory(const std::string& path, bool forWriting,
                          std::unique_ptr<StoreDirectory>& directory);

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_STORE_FILES_H_
