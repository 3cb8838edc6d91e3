#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdio.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/store_files.h"
#include "test_support.h"

namespace kestramo {
namespace {

using test_support::fileText;
using test_support::ScratchDirectory;

void makeStore(const std::string& path, const std::string& value) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const std::string sql = "CREATE TABLE t (x TEXT); INSERT INTO t VALUES ('" + value + "');";
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

// Each value of t, then an error as "error: ...".
std::vector<std::string> run(sqlite3* db, const std::string& sql) {
  std::vector<std::string> rows;
  char* error = nullptr;
  sqlite3_exec(
      db, sql.c_str(),
      [](void* out, int, char** values, char**) {
        static_cast<std::vector<std::string>*>(out)->push_back(values[0] ? values[0] : "NULL");
        return 0;
      },
      &rows, &error);
  if (error != nullptr) rows.push_back(std::string("error: ") + error);
  sqlite3_free(error);
  return rows;
}

// Another user exchanges the judged directory with hers, a hot journal of
// hers beside her copy, between the walk and SQLite's first open (the race,
// made certain here). SQLite still opens, journals, syncs and deletes in
// the directory that was judged; hers is not read and not touched.
TEST(StoreDirectory, ADirectorySwappedAfterTheWalkDoesNotLeadSqliteAway) {
  ScratchDirectory dir;
  std::filesystem::create_directory(dir.path() + "/ours");
  std::filesystem::create_directory(dir.path() + "/hers");
  makeStore(dir.path() + "/ours/store.db", "ours");
  makeStore(dir.path() + "/hers/store.db", "hers");
  dir.write("hers/store.db-journal", std::string(1024, 'J'));

  std::unique_ptr<StoreDirectory> held;
  const Status opened = openStoreDirectory(dir.path() + "/ours/store.db", true, held);
  ASSERT_TRUE(opened.ok()) << opened.reason();
  ASSERT_TRUE(held->storeExists());
  ASSERT_EQ(::renameat2(AT_FDCWD, (dir.path() + "/ours").c_str(), AT_FDCWD,
                        (dir.path() + "/hers").c_str(), RENAME_EXCHANGE),
            0);
  const std::vector<std::string> hersBefore = dir.list("ours");
  const std::string herStore = fileText(dir.path() + "/ours/store.db");
  const std::string herJournal = fileText(dir.path() + "/ours/store.db-journal");

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(held->databaseName(held->storeName()).c_str(), &db,
                            SQLITE_OPEN_READWRITE, held->vfsName()),
            SQLITE_OK);
  EXPECT_EQ(run(db, "SELECT x FROM t"), std::vector<std::string>{"ours"});
  EXPECT_EQ(run(db, "INSERT INTO t VALUES ('night two'); SELECT count(*) FROM t"),
            std::vector<std::string>{"2"});
  sqlite3_close(db);

  // Ours, now at the other name, took the write; its journal came and went.
  EXPECT_EQ(dir.list("hers"), std::vector<std::string>{"store.db"});
  EXPECT_EQ(dir.list("ours"), hersBefore);
  EXPECT_EQ(fileText(dir.path() + "/ours/store.db"), herStore);
  EXPECT_EQ(fileText(dir.path() + "/ours/store.db-journal"), herJournal);
  ASSERT_EQ(sqlite3_open((dir.path() + "/hers/store.db").c_str(), &db), SQLITE_OK);
  EXPECT_EQ(run(db, "SELECT x FROM t ORDER BY x"), (std::vector<std::string>{"night two", "ours"}));
  sqlite3_close(db);
}

// Names SQLite may be led to by what the file holds (a super-journal a hot
// journal names, a path of any kind) are never an entry of the directory.
TEST(StoreDirectory, OnlyEntriesOfTheHeldDirectoryAreReached) {
  ScratchDirectory dir;
  makeStore(dir.path() + "/store.db", "ours");
  std::unique_ptr<StoreDirectory> held;
  ASSERT_TRUE(openStoreDirectory(dir.path() + "/store.db", true, held).ok());
  sqlite3_vfs* vfs = sqlite3_vfs_find(held->vfsName());
  ASSERT_NE(vfs, nullptr);
  const struct {
    std::string name;
    int exists;
  } cases[] = {
      {"store.db", 1},     {dir.path() + "/store.db", 0}, {"../store.db", 0},
      {"store.db-wal", 0}, {"store.db-shm", 0},
  };
  dir.write("store.db-wal", "planted");
  dir.write("store.db-shm", "planted");
  for (const auto& c : cases) {
    int exists = -1;
    EXPECT_EQ(vfs->xAccess(vfs, c.name.c_str(), SQLITE_ACCESS_EXISTS, &exists), SQLITE_OK);
    EXPECT_EQ(exists, c.exists) << c.name;
  }
  std::vector<char> full(static_cast<std::size_t>(vfs->mxPathname) + 1);
  EXPECT_EQ(vfs->xFullPathname(vfs, "store.db", static_cast<int>(full.size()), full.data()),
            SQLITE_OK);
  EXPECT_STREQ(full.data(), "store.db");
  EXPECT_NE(vfs->xFullPathname(vfs, "/etc/passwd", static_cast<int>(full.size()), full.data()),
            SQLITE_OK);
  EXPECT_EQ(vfs->xDelete(vfs, "store.db-wal", 0), SQLITE_OK);
  EXPECT_EQ(dir.read("store.db-wal"), "planted");
}

}  // namespace
}  // namespace kestramo
