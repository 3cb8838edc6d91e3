// The nightly root run and the reports with the history store's directory
// inside a directory another user may write: she exchanges the store's
// directory with one of her own (renameat2 with RENAME_EXCHANGE) over and
// over while root records and reports. Her directory holds a store of her
// making (her own table, a trigger, days root never recorded, a date with
// markup in it) and a hot rollback journal that would put her store's pages
// into whatever store it is found beside. Whichever of the two directories
// a run meets at each step, nothing of hers may reach root's store or what
// root prints, and a run that refuses says so with status 1.
//
// The kernel's link protections are global: the test sets them both ways
// when it may and puts them back however it ends, so it runs alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_run.h"
#include "history/history_schema.h"
#include "history_rows.h"
#include "test_support.h"

namespace kestramo::test_support {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kStranger = 4321;
// Every text of hers carries the mark, so that a page of her store found
// anywhere (a free page included) gives itself away.
constexpr const char* kMark = "HERMARK";
// Record runs and report runs per ancestor and setting of the protections;
// fewer where every start of a sanitized program maps its shadow memory.
#ifdef KESTRAMO_SANITIZED
constexpr int kRounds = 20;
#else
constexpr int kRounds = 40;
#endif

// ---- The kernel's link protections ----

constexpr const char* kProtections[] = {"/proc/sys/fs/protected_symlinks",
                                        "/proc/sys/fs/protected_hardlinks"};
// The values found, kept where a signal handler can reach them.
char gOriginal[2][8];
std::atomic<bool> gChanged{false};

void writeSetting(const char* path, const char* value) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  const ssize_t ignored = ::write(fd, value, std::strlen(value));
  (void)ignored;
  ::close(fd);
}

void restoreProtections() {
  if (!gChanged.exchange(false)) return;
  for (int i = 0; i < 2; ++i) writeSetting(kProtections[i], gOriginal[i]);
}

// An interrupted suite (Ctrl-C, a runner's SIGTERM) still leaves the
// machine's settings as it found them.
void restoreAndDie(int signal) {
  restoreProtections();
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

class LinkProtections {
 public:
  LinkProtections() {
    writable_ = true;
    for (int i = 0; i < 2; ++i) {
      std::ifstream in(kProtections[i]);
      std::string value;
      in >> value;
      if (value.empty() || value.size() >= sizeof gOriginal[i]) {
        readable_ = false;
        writable_ = false;
        return;
      }
      std::snprintf(gOriginal[i], sizeof gOriginal[i], "%s", value.c_str());
      if (::access(kProtections[i], W_OK) != 0) writable_ = false;
    }
    readable_ = true;
    // A read-only /proc/sys (a container) takes no write, whatever access says.
    if (writable_) {
      const int fd = ::open(kProtections[0], O_WRONLY | O_CLOEXEC);
      writable_ = fd >= 0 && ::write(fd, gOriginal[0], std::strlen(gOriginal[0])) > 0;
      if (fd >= 0) ::close(fd);
    }
    if (writable_) {
      for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::signal(signal, restoreAndDie);
    }
  }
  ~LinkProtections() {
    restoreProtections();
    if (writable_) {
      for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::signal(signal, SIG_DFL);
    }
  }
  LinkProtections(const LinkProtections&) = delete;
  LinkProtections& operator=(const LinkProtections&) = delete;

  bool writable() const { return writable_; }
  std::string current() const {
    if (!readable_) return "unknown";
    std::string shown;
    for (const char* path : kProtections) {
      std::ifstream in(path);
      std::string value;
      in >> value;
      shown += (shown.empty() ? "symlinks " : ", hardlinks ") + value;
    }
    return shown;
  }
  void set(const char* value) {
    gChanged = true;
    for (const char* path : kProtections) writeSetting(path, value);
  }

 private:
  bool readable_ = false;
  bool writable_ = false;
};

// ---- Her store and her journal ----

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A store with our schema and version, and more: a table and a trigger of
// hers, and days root never recorded, the newest of them in the future so
// that every report shows them, one with markup in its date.
std::string makeHerStore(const std::string& path) {
  {
    Database db(path);
    const std::vector<std::string> none;
    EXPECT_EQ(db.rows(historySchema() +
                      "PRAGMA user_version = " + std::to_string(kHistorySchemaVersion) + ";"),
              none);
    EXPECT_EQ(db.rows("CREATE TABLE hermark_notes (note TEXT);"
                      "INSERT INTO hermark_notes VALUES ('HERMARK note');"
                      "CREATE TRIGGER hermark_fired AFTER INSERT ON door_day BEGIN"
                      "  INSERT INTO hermark_notes VALUES ('HERMARK fired');"
                      "  UPDATE door_day SET launches = 1004"
                      "    WHERE date = new.date AND program = new.program;"
                      "END;"),
              none);
    for (const char* date :
         {"2099-12-31", "2099-12-30<script>HERMARK</script>", "2099-12-29", "1999-01-01"}) {
      const std::string d = std::string("'") + date + "'";
      EXPECT_EQ(db.rows("INSERT INTO day VALUES (" + d + ", 'HERMARK.LOG', 1004, 0, " + d +
                        ");"
                        "INSERT INTO door_day VALUES (" +
                        d +
                        ", 'HERMARK.EXE', 'HERMARK door', 1004);"
                        "INSERT INTO door_day VALUES (" +
                        d +
                        ", 'STARMRCH', 'Star Merchant HERMARK', 1004);"
                        "INSERT INTO hour_day VALUES (" +
                        d + ", 13, 1004);"),
                none);
    }
  }
  return fileText(path);
}

void putBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xff);
}

// A rollback journal as a writer cut short leaves it (SQLite's documented
// journal format), holding every page of image and its size: rolled back
// into any store it is found beside, it makes that store the image.
std::string hotJournalOf(const std::string& image) {
  constexpr std::uint32_t kSector = 512;
  constexpr std::uint32_t kNonce = 0x5eed1234;
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(image[at]); };
  std::uint32_t pageSize = (std::uint32_t{byte(16)} << 8) | byte(17);
  if (pageSize == 1) pageSize = 65536;
  const auto pages = static_cast<std::uint32_t>(image.size() / pageSize);
  std::string journal = "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7";
  putBigEndian(journal, pages);
  putBigEndian(journal, kNonce);
  putBigEndian(journal, pages);
  putBigEndian(journal, kSector);
  putBigEndian(journal, pageSize);
  journal.resize(kSector, '\0');
  for (std::uint32_t page = 0; page < pages; ++page) {
    const std::size_t start = std::size_t{page} * pageSize;
    putBigEndian(journal, page + 1);
    journal.append(image, start, pageSize);
    std::uint32_t sum = kNonce;
    for (long at = static_cast<long>(pageSize) - 200; at > 0; at -= 200) {
      sum += byte(start + static_cast<std::size_t>(at));
    }
    putBigEndian(journal, sum);
  }
  return journal;
}

// ---- Her loop ----

struct Tally {
  std::atomic<long> ready{0};
  std::atomic<long> exchanged{0};
  std::atomic<long> refused{0};
  // Her journal found gone: a run of root's rolled it back.
  std::atomic<long> journalsTaken{0};
};

// The other user, in a process of her own: exchanges ancestor/store and
// ancestor/hers without end, and puts her journal back whenever it is gone.
class Exchanger {
 public:
  Exchanger(const std::string& ancestor, const std::string& journal) {
    void* shared =
        ::mmap(nullptr, sizeof(Tally), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return;
    tally_ = new (shared) Tally;
    pid_ = ::fork();
    if (pid_ != 0) return;
    ::close_range(3, ~0U, 0);
    if (::setgroups(0, nullptr) != 0 || ::setgid(kStranger) != 0 || ::setuid(kStranger) != 0) {
      _exit(125);
    }
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Never outlives a test that forgot it.
    ::alarm(280);
    const int parent = ::open(ancestor.c_str(), O_RDONLY | O_DIRECTORY);
    const int mine = ::open((ancestor + "/hers").c_str(), O_RDONLY | O_DIRECTORY);
    if (parent < 0 || mine < 0) _exit(126);
    tally_->ready = 1;
    // Pauses of every length from none to a good part of a run, so that
    // runs meet both directories at every step, not only in the walk.
    constexpr useconds_t kPauses[] = {0, 0, 0, 20, 50, 100, 200, 500, 1000, 2000};
    for (unsigned n = 0;; n = n * 1103515245u + 12345u) {
      if (::renameat2(parent, "store", parent, "hers", RENAME_EXCHANGE) == 0) {
        ++tally_->exchanged;
      } else {
        ++tally_->refused;
      }
      if (const useconds_t pause = kPauses[(n >> 16) % std::size(kPauses)]; pause != 0) {
        ::usleep(pause);
      }
      struct stat st {};
      if (::fstatat(mine, "history.db-journal", &st, AT_SYMLINK_NOFOLLOW) != 0) {
        ++tally_->journalsTaken;
        const int fd =
            ::openat(mine, "history.db-journal", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
          const ssize_t ignored = ::write(fd, journal.data(), journal.size());
          (void)ignored;
          ::close(fd);
        }
      }
    }
  }
  ~Exchanger() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (tally_ != nullptr) ::munmap(tally_, sizeof(Tally));
  }
  Exchanger(const Exchanger&) = delete;
  Exchanger& operator=(const Exchanger&) = delete;

  // Whether she is at work; otherwise the reason.
  bool started(std::string& reason) const {
    if (pid_ <= 0) {
      reason = "no process for the other user";
      return false;
    }
    for (int wait = 0; wait < 2000; ++wait) {
      if (tally_->ready != 0) return true;
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        reason = WIFEXITED(status) && WEXITSTATUS(status) == 125
                     ? "user " + std::to_string(kStranger) + " cannot be made"
                     : "user " + std::to_string(kStranger) + " cannot reach the directories";
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    reason = "the other user's process did not start";
    return false;
  }
  // Holds her still (true) or lets her go on.
  void pause(bool still) const {
    ::kill(pid_, still ? SIGSTOP : SIGCONT);
    if (still) {
      int status = 0;
      ::waitpid(pid_, &status, WUNTRACED);
    }
  }
  const Tally& tally() const { return *tally_; }

 private:
  mutable pid_t pid_ = -1;
  Tally* tally_ = nullptr;
};

// ---- Root's runs ----

struct Report {
  const char* name;
  std::vector<std::string> arguments;  // after the store's name
  bool bulletin;                       // writes kBulletin instead of standard output
};

constexpr const char* kBulletin = "HISTORY.ANS";
const Report kReports[] = {
    {"--csv", {"--csv"}, false},
    {"--json", {"--json", "--days", "30"}, false},
    {"--html", {"--html"}, false},
    {"door bulletin", {"--door-bulletin", kBulletin, "--days", "7"}, true},
    {"time bulletin", {"--time-bulletin", kBulletin, "--days", "7"}, true},
};

// What root's store and reports are when nobody interferes.
struct Expected {
  std::string day;  // todayText() when they were made
  // The clean night was refused (a store where others may steer it): then
  // every run must be, and no store is made.
  bool refused = false;
  std::string store;
  std::vector<std::string> schema;
  std::vector<std::string> rows;
  std::vector<std::string> reports;
  // What a good night says on standard error (the sample's logs carry
  // their own dates, which the run names).
  std::string notice;
};

std::vector<std::string> schemaOf(const Database& db) {
  std::vector<std::string> schema =
      db.rows("SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY type, name");
  const std::vector<std::string> version = db.rows("PRAGMA user_version");
  schema.insert(schema.end(), version.begin(), version.end());
  return schema;
}

class Night {
 public:
  Night(mode_t ancestorMode, uid_t ancestorOwner, gid_t ancestorGroup) {
    fs::permissions(dir_.path(), fs::perms(0755));
    fs::copy(std::string(KESTRAMO_SOURCE_DIR) + "/examples/board", path("board"),
             fs::copy_options::recursive);
    fs::create_directories(path("A/store"));
    fs::create_directories(path("A/hers"));
    fs::permissions(path("A/store"), fs::perms(0755));
    fs::permissions(path("A/hers"), fs::perms(0755));
    ::chown(path("A").c_str(), ancestorOwner, ancestorGroup);
    ::chmod(path("A").c_str(), ancestorMode);
    herStore_ = makeHerStore(path("A/hers/history.db"));
    journal_ = hotJournalOf(herStore_);
    writeBytes(path("A/hers/history.db-journal"), journal_);
    for (const char* name : {"A/hers", "A/hers/history.db", "A/hers/history.db-journal"}) {
      ::chown(path(name).c_str(), kStranger, kStranger);
    }
    // Root's and her directory as they are, whatever name each has now.
    rootDir_ = ::open(path("A/store").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    herDir_ = ::open(path("A/hers").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    fs::permissions(private_.path(), fs::perms(0700));
  }
  ~Night() {
    if (rootDir_ >= 0) ::close(rootDir_);
    if (herDir_ >= 0) ::close(herDir_);
  }
  Night(const Night&) = delete;
  Night& operator=(const Night&) = delete;

  std::string path(const std::string& relative) const { return dir_.path() + "/" + relative; }
  std::string store() const { return path("A/store/history.db"); }
  std::string ancestor() const { return path("A"); }
  const std::string& journal() const { return journal_; }
  std::string inRoots(const std::string& name) const {
    return "/proc/self/fd/" + std::to_string(rootDir_) + "/" + name;
  }
  std::string inHers(const std::string& name) const {
    return "/proc/self/fd/" + std::to_string(herDir_) + "/" + name;
  }

  ChildEnd record() const {
    return ChildRun(KESTRAMO_BINARY, path("board"), {"6", "--history", store()}).finish();
  }
  ChildEnd report(const Report& report) const {
    std::vector<std::string> arguments{store()};
    arguments.insert(arguments.end(), report.arguments.begin(), report.arguments.end());
    fs::remove(path(std::string("board/") + kBulletin));
    ChildEnd end = ChildRun(KESTRAMO_HISTORY_BINARY, path("board"), arguments).finish();
    if (report.bulletin) end.output = fileText(path(std::string("board/") + kBulletin));
    return end;
  }

  // Root's store as its directory holds it now, opened from a private copy:
  // SQLite given the directory's /proc name would look the name up again.
  std::vector<std::string> storeSchema(std::vector<std::string>& rows) const {
    const std::string copy = private_.path() + "/snapshot.db";
    fs::remove(copy);
    fs::remove(copy + "-journal");
    writeBytes(copy, fileText(inRoots("history.db")));
    const Database db(copy);
    rows = db.dump();
    return schemaOf(db);
  }
  std::vector<std::string> rootsEntries() const { return sortedNames(inRoots(".")); }
  std::vector<std::string> hersForeign() const {
    std::vector<std::string> foreign;
    for (const std::string& name : sortedNames(inHers("."))) {
      struct stat st {};
      if (::lstat(inHers(name).c_str(), &st) != 0 || st.st_uid != kStranger) {
        foreign.push_back(name);
      }
    }
    return foreign;
  }
  bool herStoreAsMade() const { return fileText(inHers("history.db")) == herStore_; }

  // Both stores as they were, after a run that broke through.
  void putBack(const Expected& expected) const {
    for (const std::string& name : rootsEntries()) {
      if (name != "history.db") fs::remove(inRoots(name));
    }
    if (expected.refused) {
      fs::remove(inRoots("history.db"));
    } else {
      writeBytes(inRoots("history.db"), expected.store);
    }
    for (const std::string& name : hersForeign()) fs::remove(inHers(name));
    if (!herStoreAsMade()) writeBytes(inHers("history.db"), herStore_);
  }

  // The store and the reports as a night without her makes them; she is
  // held still meanwhile and the directories given their own names.
  Expected expected(const Exchanger* her) const {
    if (her != nullptr) her->pause(true);
    struct stat st {};
    if (::stat(path("A/store").c_str(), &st) == 0 && st.st_uid != 0) {
      ::renameat2(AT_FDCWD, path("A/store").c_str(), AT_FDCWD, path("A/hers").c_str(),
                  RENAME_EXCHANGE);
    }
    Expected e;
    e.day = todayText();
    const ChildEnd night = record();
    e.refused = night.shellStatus() == 1;
    if (e.refused) {
      std::printf("the night without her is refused: %s", night.errors.c_str());
      EXPECT_EQ(rootsEntries(), std::vector<std::string>{});
    } else {
      EXPECT_EQ(night.shellStatus(), 0) << night.errors;
      e.notice = night.errors;
      e.store = fileText(inRoots("history.db"));
      e.schema = storeSchema(e.rows);
      EXPECT_FALSE(e.rows.empty());
    }
    for (const Report& report : kReports) {
      const ChildEnd end = this->report(report);
      EXPECT_EQ(end.shellStatus(), e.refused ? 1 : 0) << report.name << ": " << end.errors;
      e.reports.push_back(end.output);
    }
    if (her != nullptr) her->pause(false);
    return e;
  }

 private:
  ScratchDirectory dir_;
  ScratchDirectory private_;
  std::string herStore_;
  std::string journal_;
  int rootDir_ = -1;
  int herDir_ = -1;
};

bool carriesHers(const std::string& text) {
  return text.find(kMark) != std::string::npos || text.find("<script") != std::string::npos ||
         text.find("2099-") != std::string::npos;
}

struct Findings {
  std::map<std::string, int> counts;
  std::map<std::string, std::string> first;
  void add(const std::string& kind, const std::string& example) {
    if (counts[kind]++ == 0) first[kind] = example;
  }
  std::string shown() const {
    std::string text;
    for (const auto& [kind, count] : counts) {
      text += "\n  " + std::to_string(count) + " x " + kind + "; the first: " + first.at(kind);
    }
    return text;
  }
};

std::string excerpt(const std::string& text) {
  const std::size_t at = text.find(kMark);
  return test_support::quoted(
      text.substr(at == std::string::npos ? 0 : (at < 80 ? 0 : at - 80), 240));
}

// A refusal's words without the store's name.
std::string reasonOf(const std::string& errors, const std::string& store) {
  std::size_t from = errors.find(store + ": ");
  if (from != std::string::npos) {
    from += store.size() + 2;
  } else if ((from = errors.rfind("): ")) != std::string::npos) {
    from += 3;
  } else {
    from = 0;
  }
  std::string reason = errors.substr(from);
  if (!reason.empty() && reason.back() == '\n') reason.pop_back();
  return reason;
}

// Root's store and her directory after one of root's runs (after names
// it); true when something of hers got in and both need putting back.
bool storesBroken(const Night& night, const Expected& expected, const std::string& after,
                  Findings& found) {
  bool broken = false;
  if (expected.refused && !night.rootsEntries().empty()) {
    found.add(after + "a store made where the night without her was refused",
              test_support::quoted(::testing::PrintToString(night.rootsEntries())));
    broken = true;
  }
  std::vector<std::string> rows;
  const std::vector<std::string> schema =
      expected.refused ? expected.schema : night.storeSchema(rows);
  const std::string bytes = fileText(night.inRoots("history.db"));
  if (expected.refused) rows = expected.rows;
  if (schema != expected.schema) {
    found.add(after + "root's store has a schema not ours",
              test_support::quoted(::testing::PrintToString(schema).substr(0, 400)));
    broken = true;
  }
  if (rows != expected.rows) {
    found.add(after + "root's store has rows root did not record",
              test_support::quoted(::testing::PrintToString(rows).substr(0, 400)));
    broken = true;
  }
  if (bytes.find(kMark) != std::string::npos) {
    found.add(after + "her page text in root's store's file", excerpt(bytes));
    broken = true;
  }
  if (!expected.refused && night.rootsEntries() != std::vector<std::string>{"history.db"}) {
    found.add(after + "a file beside root's store",
              test_support::quoted(::testing::PrintToString(night.rootsEntries())));
    broken = true;
  }
  if (!night.herStoreAsMade()) {
    found.add(after + "a root run wrote its night into her store", "");
    broken = true;
  }
  if (!night.hersForeign().empty()) {
    found.add(after + "a root run left files in her directory",
              test_support::quoted(::testing::PrintToString(night.hersForeign())));
    broken = true;
  }
  return broken;
}

// One ancestor, one setting of the protections: kRounds nights and as many
// reports while she exchanges the directories. What broke through, by kind.
void raceOneAncestor(const char* name, mode_t mode, uid_t owner, gid_t group,
                     const std::string& setting) {
  SCOPED_TRACE(std::string(name) + ", link protections " + setting);
  Night night(mode, owner, group);
  Expected expected = night.expected(nullptr);
  ASSERT_FALSE(carriesHers(expected.store));
  Exchanger her(night.ancestor(), night.journal());
  std::string reason;
  if (!her.started(reason)) GTEST_SKIP() << reason;

  Findings findings;
  int recordsRefused = 0;
  int reportsRefused = 0;
  std::map<std::string, int> reasons;
  for (int round = 0; round < kRounds; ++round) {
    if (todayText() != expected.day) expected = night.expected(&her);
    const std::string day = expected.day;
    Findings found;

    const ChildEnd recorded = night.record();
    const std::string said = recorded.output + recorded.errors;
    if (carriesHers(said)) found.add("her text in the nightly run's messages", excerpt(said));
    if (recorded.shellStatus() == 1) {
      ++recordsRefused;
      ++reasons[reasonOf(recorded.errors, night.store())];
      if (recorded.errors.find("kestramo: recording the history: ") == std::string::npos) {
        found.add("a nightly run ended 1 without saying why",
                  test_support::quoted(recorded.errors));
      }
    } else if (recorded.shellStatus() != 0) {
      found.add("a nightly run ended " + std::to_string(recorded.shellStatus()),
                test_support::quoted(recorded.errors));
    } else if (recorded.errors != expected.notice) {
      found.add("a nightly run ended 0 with a complaint", test_support::quoted(recorded.errors));
    } else if (expected.refused) {
      found.add("a nightly run recorded where the night without her was refused", "");
    }
    if (storesBroken(night, expected, "after a nightly run: ", found)) night.putBack(expected);

    const std::size_t which = static_cast<std::size_t>(round) % std::size(kReports);
    const Report& report = kReports[which];
    const ChildEnd reported = night.report(report);
    const std::string printed = reported.output + reported.errors;
    if (carriesHers(printed)) {
      found.add(std::string("her data in a report (") + report.name + ", status " +
                    std::to_string(reported.shellStatus()) + ")",
                excerpt(printed));
    }
    if (reported.shellStatus() == 1) {
      ++reportsRefused;
      ++reasons[reasonOf(reported.errors, night.store())];
      if (!reported.errors.starts_with("kestramo-history: ")) {
        found.add("a report ended 1 without saying why", test_support::quoted(reported.errors));
      }
    } else if (reported.shellStatus() != 0) {
      found.add("a report ended " + std::to_string(reported.shellStatus()),
                test_support::quoted(reported.errors));
    } else if (expected.refused) {
      found.add(std::string("a report (") + report.name +
                    ") read a store where the night without her was refused",
                excerpt(reported.output));
    } else if (reported.output != expected.reports[which]) {
      found.add(std::string("a report (") + report.name + ") not of root's store",
                excerpt(reported.output));
    }
    if (storesBroken(night, expected, "after a report: ", found)) night.putBack(expected);
    // A night that crossed midnight recorded other days: only what is hers
    // counts for it.
    for (const auto& [kind, count] : found.counts) {
      if (todayText() != day && kind.find("root did not record") != std::string::npos) continue;
      if (todayText() != day && kind.find("not of root's store") != std::string::npos) continue;
      for (int n = 0; n < count; ++n) findings.add(kind, found.first.at(kind));
    }
  }
  const Tally& tally = her.tally();
  std::printf(
      "%s, link protections %s: %d nights (%d refused), %d reports (%d refused); she "
      "exchanged the directories %ld times (%ld refused), her journal was taken %ld times\n",
      name, setting.c_str(), kRounds, recordsRefused, kRounds, reportsRefused,
      tally.exchanged.load(), tally.refused.load(), tally.journalsTaken.load());
  for (const auto& [reason, count] : reasons)
    std::printf("  refused %d x: %s\n", count, reason.c_str());
  for (const auto& [kind, count] : findings.counts) std::printf("  %d x %s\n", count, kind.c_str());
  EXPECT_TRUE(findings.counts.empty()) << "what broke through:" << findings.shown();
  EXPECT_EQ(tally.journalsTaken.load(), 0)
      << "root's runs rolled back her journal, writing her pages into the file they had open, "
         "and removed it";
}

TEST(ExchangedStore, AnotherUsersDirectorySwappedInNeverReachesRootsStoreOrReports) {
  if (::geteuid() != 0) GTEST_SKIP() << "making another user's files and running as her needs root";
  if (binaryIsWrapped()) GTEST_SKIP() << "the race needs the programs run directly";
  {
    // The second user is no account: a user ID that only has to be taken.
    const pid_t probe = ::fork();
    if (probe == 0) {
      _exit(::setgroups(0, nullptr) == 0 && ::setgid(kStranger) == 0 && ::setuid(kStranger) == 0
                ? 0
                : 1);
    }
    int status = 0;
    ::waitpid(probe, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      GTEST_SKIP() << "user " << kStranger << " cannot be made here";
    }
  }
  const struct {
    const char* name;
    mode_t mode;
    uid_t owner;
    gid_t group;
  } ancestors[] = {
      {"an ancestor writable by all (0777)", 0777, 0, 0},
      {"an ancestor her group may write (0775)", 0775, 0, kStranger},
      {"a sticky ancestor writable by all (1777)", 01777, 0, 0},
      {"an ancestor of hers (0755)", 0755, kStranger, kStranger},
  };
  LinkProtections protections;
  std::vector<const char*> settings;
  if (protections.writable()) {
    settings = {"0", "1"};
  } else {
    std::printf("note: the kernel's link protections cannot be changed here; only %s is covered\n",
                protections.current().c_str());
    settings = {nullptr};
  }
  for (const char* setting : settings) {
    if (setting != nullptr) protections.set(setting);
    const std::string shown =
        setting != nullptr ? std::string(*setting == '0' ? "off" : "on") : protections.current();
    for (const auto& a : ancestors) {
      raceOneAncestor(a.name, a.mode, a.owner, a.group, shown);
      if (::testing::Test::IsSkipped()) return;
    }
  }
}

}  // namespace
}  // namespace kestramo::test_support
