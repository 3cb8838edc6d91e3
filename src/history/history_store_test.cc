#include "history/history_store.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "sync_watch.h"
#include "test_support.h"
#include "text/failure.h"

namespace kestramo {
namespace {

using test_support::fileText;
using test_support::ScratchDirectory;

RecordedDay dayOf(const std::string& date, std::int64_t lines) {
  RecordedDay day;
  day.date = date;
  day.logName = "SYSOP.LOG";
  day.linesRead = lines;
  day.recordedOn = date;
  day.doors = {{"A.BAT", "Alpha", lines / 2}};
  day.hours[3] = lines / 2;
  return day;
}

std::vector<std::string> storedDays(const std::string& path) {
  HistoryStore store(path, HistoryStore::Access::kRead, 1000);
  std::vector<std::string> days;
  RecordedDays read(store, {"0000-01-01", "9999-12-31"});
  RecordedDay day;
  while (read.next(day)) {
    days.push_back(day.date + " " + std::to_string(day.linesRead) + " " + day.doors.at(0).program +
                   " " + std::to_string(day.hours[3]));
  }
  return days;
}

// A night's write is on disk when it returns: its journal before the store
// is touched, then the store, so that a crash at any moment leaves the days
// before or after, never a store half written with no journal to undo it.
TEST(HistoryStore, AWriteSyncsItsJournalAndThenTheStore) {
  ScratchDirectory dir;
  const std::string path = dir.path() + "/history.db";
  const auto night = [](const std::string& date) {
    return [date](StoreWriter& days) { days.replaceDay(dayOf(date, 40)); };
  };
  for (const bool created : {true, false}) {
    SCOPED_TRACE(created ? "a new store" : "a store of earlier nights");
    const test_support::SyncWatch watch;
    HistoryStore(path, HistoryStore::Access::kWrite, 1000)
        .write(night(created ? "1996-03-14" : "1996-03-15"));
    // Each sync as what it kept: the journal, the store (or the new store
    // made aside), or the directory; repeats of one in a row as one.
    std::vector<std::string> kept;
    for (const std::string& sync : watch.syncs()) {
      const std::string what = sync.rfind("directory ", 0) == 0 ? "directory"
                               : sync.ends_with("-journal")     ? "journal"
                                                                : "store";
      if (kept.empty() || kept.back() != what) kept.push_back(what);
    }
    // The journal's first sync takes its new name into the directory; a new
    // store's name, given last, is made to last as well.
    std::vector<std::string> expected = {"journal", "directory", "journal", "store"};
    if (created) expected.push_back("directory");
    EXPECT_EQ(kept, expected);
  }
}

// What a writer of days (the nightly run, an import) relies on: a day is
// read back as it was replaced, a date not stored reads as none, and a
// failure anywhere in the work leaves the store byte for byte as before.
TEST(HistoryStore, AWriteIsOneTransactionOfWholeDays) {
  ScratchDirectory dir;
  const std::string path = dir.path() + "/history.db";
  HistoryStore(path, HistoryStore::Access::kWrite, 1000).write([](StoreWriter& days) {
    EXPECT_EQ(days.storedLinesRead("1996-03-14"), std::nullopt);
    days.replaceDay(dayOf("1996-03-14", 40));
    days.replaceDay(dayOf("1996-03-15", 10));
  });
  EXPECT_EQ(storedDays(path),
            (std::vector<std::string>{"1996-03-14 40 A.BAT 20", "1996-03-15 10 A.BAT 5"}));

  HistoryStore(path, HistoryStore::Access::kWrite, 1000).write([](StoreWriter& days) {
    EXPECT_EQ(days.storedLinesRead("1996-03-14"), 40);
    EXPECT_EQ(days.storedLinesRead("1996-03-16"), std::nullopt);
    days.replaceDay(dayOf("1996-03-14", 60));
    EXPECT_EQ(days.storedLinesRead("1996-03-14"), 60);
  });
  EXPECT_EQ(storedDays(path),
            (std::vector<std::string>{"1996-03-14 60 A.BAT 30", "1996-03-15 10 A.BAT 5"}));

  const std::string before = fileText(path);
  EXPECT_THROW(HistoryStore(path, HistoryStore::Access::kWrite, 1000).write([](StoreWriter& days) {
    days.replaceDay(dayOf("1996-03-15", 99));
    days.replaceDay(dayOf("1996-03-16", 99));
    throw Failure(kDiskFull, "the disk is full");
  }),
               Failure);
  EXPECT_EQ(fileText(path), before);
  EXPECT_EQ(dir.list(), std::vector<std::string>{"history.db"});
}

// A new store that fails in its first write is not left behind, under its
// name or aside of it.
TEST(HistoryStore, ANewStoreThatFailsLeavesNothing) {
  ScratchDirectory dir;
  EXPECT_THROW(HistoryStore(dir.path() + "/history.db", HistoryStore::Access::kWrite, 1000)
                   .write([](StoreWriter& days) {
                     days.replaceDay(dayOf("1996-03-14", 40));
                     throw Failure(kDiskFull, "the disk is full");
                   }),
               Failure);
  EXPECT_EQ(dir.list(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kestramo
