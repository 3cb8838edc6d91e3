// A bulletin directory that other users may write (mode 1777, as boards
// shared between accounts often have): a symbolic link planted at a
// bulletin's name must not make the run replace a file the link's owner
// could not touch, nor may a directory, a look-alike name or a hard link
// another user planted on a bulletin's or a day log's path. Run by root and
// by an unprivileged user.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "child_run.h"
#include "test_support.h"

namespace kestramo::test_support {
namespace {

namespace fs = std::filesystem;

// The tests run as root and hand files to these numeric owners, so no matching accounts need to
// exist. kNobody is the unprivileged runner, kStranger plants the entries and kDirectoryOwner owns
// SHARED. The three must differ from each other and from root, or cases that expect a refusal and
// cases that expect success would become the same case.
constexpr uid_t kNobody = 65534;
constexpr uid_t kDirectoryOwner = 1234;
constexpr uid_t kStranger = 4321;

const std::string kPrecious = "the sysop's own file\n";
const std::string kOldDoor = "old door bulletin\r\n";
// Last line of the pass over the day logs. Both outcomes of checkLinkRule expect it just before
// the bulletin lines or the error, so a refusal must come after the logs are read.
const std::string kLastLog = "LOGS\\SYSOP6.LOG Not Found... Resuming\r\n";

// Kept symbolic because the runner's id changes between the tests: checkLinkRule turns kRunner
// into 0 in root's run and 65534 in the unprivileged one.
enum class LinkBy { kStranger, kDirectoryOwner, kRunner };

struct Board {
  ScratchDirectory dir;
  std::string victim;

  Board(uid_t runner, unsigned sharedMode, uid_t linkOwner) {
    // An unprivileged runner has to pass through the scratch directory to reach the board,
    // whatever mode it was created with.
    fs::permissions(dir.path(), fs::perms(0755));
    dir.write("KESTRAMO.DAT",
              boardConfiguration("LOGS", "SHARED\\D.ANS", "SHARED\\T.ANS") + "A,Alpha\r\n");
    dir.write("LOGS/SYSOP.LOG", "door A.BAT at 10:00\r\n");
    dir.write("HOME/precious", kPrecious);
    dir.write("SHARED/D.ANS", kOldDoor);
    victim = path("HOME/precious");
    for (const char* name : {"LOGS", "HOME", "SHARED"}) {
      fs::permissions(path(name), fs::perms(0755));
    }
    // The runner owns both HOME and the file in it, so replacing the victim would succeed if the
    // link were followed. A refused case therefore shows the link rule at work and not a plain
    // permission error.
    own("HOME", runner);
    own("HOME/precious", runner);
    // In a sticky directory an unprivileged user may replace only a file he owns, unless he owns
    // the directory. SHARED belongs to kDirectoryOwner, so without this line the cases that must
    // succeed would fail for the unprivileged runner.
    own("SHARED/D.ANS", runner);
    own("SHARED", kDirectoryOwner);
    ::chmod(path("SHARED").c_str(), sharedMode);
    // Planted last, because own() uses chown, which follows links: called on T.ANS it would change
    // the victim's owner. The lchown below changes the link itself.
    fs::create_symlink(victim, path("SHARED/T.ANS"));
    ::lchown(path("SHARED/T.ANS").c_str(), linkOwner, linkOwner);
  }
  std::string path(const std::string& relative) const { return dir.path() + "/" + relative; }
  void own(const std::string& relative, uid_t user) const {
    ::chown(path(relative).c_str(), user, user);
  }
};

// Whether a user other than root can reach the path through its parents.
bool reachableByAll(fs::path path) {
  // Climbs from the path to the root, which is not itself tested: for /tmp/x it looks at /tmp/x,
  // then /tmp. Only the execute bit for others counts, so a directory open merely to a group is
  // reported as unreachable, and so is one that stat cannot read.
  for (; path != path.root_path(); path = path.parent_path()) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
  }
  return true;
}

// Runs the program once per case on a fresh board where SHARED/T.ANS is a link to HOME/precious. A
// followed link means the victim is overwritten with the time bulletin; a refused one means that
// neither bulletin changes.
void checkLinkRule(uid_t runner, const std::string& binary) {
  const struct {
    const char* name;
    unsigned sharedMode;
    LinkBy linkBy;
    bool followed;
  } cases[] = {
      {"shared directory, link by another user", 01777, LinkBy::kStranger, false},
      {"shared directory, link by its owner", 01777, LinkBy::kDirectoryOwner, true},
      {"shared directory, link by the sysop", 01777, LinkBy::kRunner, true},
      {"writable by all but not sticky", 0777, LinkBy::kStranger, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const uid_t linkOwner = c.linkBy == LinkBy::kStranger         ? kStranger
                            : c.linkBy == LinkBy::kDirectoryOwner ? kDirectoryOwner
                                                                  : runner;
    Board board(runner, c.sharedMode, linkOwner);
    ChildOptions options;
    // The user is set only when it differs from the current one, so root's run starts the child
    // without a change of user.
    if (runner != ::geteuid()) options.user = static_cast<int>(runner);
    ChildRun run(binary, board.dir.path(), {}, options);
    const ChildEnd end = run.finish();
    EXPECT_EQ(end.shellStatus(), c.followed ? 0 : 1);
    if (c.followed) {
      EXPECT_TRUE(end.output.ends_with(kLastLog +
                                       "\r\nCreating Time Usage Bulletin: SHARED\\T.ANS\r\n"
                                       "Creating Door Usage Bulletin: SHARED\\D.ANS\r\n"))
          << end.output;
      EXPECT_NE(board.dir.read("HOME/precious"), kPrecious);
      EXPECT_NE(board.dir.read("SHARED/D.ANS"), kOldDoor);
      EXPECT_EQ(end.errors, "");
    } else {
      // The literal is split after \x07 because a hex escape takes in every hex digit that
      // follows: joined to "Critical" it would read as \x07C, the single character 0x7C, in place
      // of a bell and a C.
      EXPECT_TRUE(end.output.ends_with(kLastLog +
                                       "\r\n\r\n\x07"
                                       "Critical Error  75  has occurred...Aborting\r\n"))
          << end.output;
      EXPECT_EQ(board.dir.read("HOME/precious"), kPrecious);
      // The door bulletin's own path is harmless, yet it must keep its old text too: a refusal at
      // one bulletin leaves the pair as it was.
      EXPECT_EQ(board.dir.read("SHARED/D.ANS"), kOldDoor);
      // The message gives the name as configured and then the resolved path, so the expected text
      // needs canonical() in case the scratch directory is itself reached through a link.
      EXPECT_EQ(end.errors, "kestramo: creating the time usage bulletin: SHARED\\T.ANS (" +
                                fs::canonical(board.dir.path()).string() +
                                "/SHARED/T.ANS): refusing to follow a symbolic link owned by "
                                "another user in a shared directory (Critical Error 75)\n");
    }
    // Holds in both outcomes: a followed link stays a link and only its target gets new content.
    // The two listings below show that no lock or temporary file is left in either directory.
    EXPECT_EQ(fs::read_symlink(board.path("SHARED/T.ANS")), board.victim);
    EXPECT_EQ(board.dir.list("SHARED"), (std::vector<std::string>{"D.ANS", "T.ANS"}));
    EXPECT_EQ(board.dir.list("HOME"), std::vector<std::string>{"precious"});
  }
}

// Whether user can run the program copied into tools; the reason if not.
std::string unprivilegedProgram(const ScratchDirectory& tools, std::string& reason) {
  // Returns the copy's path, or an empty string with reason filled in. Reachable directories are
  // not enough, as the mount may forbid execution, so the copy is also started once as kNobody and
  // must print its version.
  const std::string copy = reachableProgramCopy(tools.path());
  if (!reachableByAll(tools.path())) {
    reason = tools.path() + " cannot be reached by an unprivileged user";
    return "";
  }
  ChildOptions asNobody;
  asNobody.user = static_cast<int>(kNobody);
  const ChildEnd probe = ChildRun(copy, tools.path(), {"--version"}, asNobody).finish();
  if (!probe.output.starts_with("kestramo ")) {
    reason = "user " + std::to_string(kNobody) + " cannot run " + copy + ": " + probe.errors;
    return "";
  }
  return copy;
}

// SH is writable by all and sticky, as /tmp; the bulletins are named
// SH\BUL\D.ANS and SH\BUL\T.ANS and the day logs are in SH\LOGS.
struct PlantedBoard {
  ScratchDirectory dir;
  uid_t runner;
  // Makes no bulletin directory: each case plants SH/bul, SH/BUL or both. SH, its LOGS and the
  // configuration stay root's, and the unprivileged runner must accept them all the same.
  explicit PlantedBoard(uid_t user) : runner(user) {
    fs::permissions(dir.path(), fs::perms(0755));
    dir.write("KESTRAMO.DAT",
              boardConfiguration("SH\\LOGS", "SH\\BUL\\D.ANS", "SH\\BUL\\T.ANS") + "A,Alpha\r\n");
    dir.write("SH/LOGS/SYSOP.LOG", "door A.BAT at 10:00\r\n");
    dir.write("HOME/precious", kPrecious);
    // Shaped like a day log but left to root, with mode 0600. Followed through a link, it would be
    // readable in root's run and give a permission error in the other; both runs must instead
    // report the refused link.
    dir.write("HOME/secret", "door B.BAT at 11:00\r\n");
    fs::permissions(path("HOME"), fs::perms(0755));
    fs::permissions(path("SH/LOGS"), fs::perms(0755));
    own("HOME", runner);
    own("HOME/precious", runner);
    ::chmod(path("HOME/secret").c_str(), 0600);
    ::chmod(path("SH").c_str(), 01777);
  }
  std::string path(const std::string& relative) const { return dir.path() + "/" + relative; }
  // Unlike Board's, this one uses lchown, so link() can give a planted link to another user
  // without touching the target.
  void own(const std::string& relative, uid_t user) const {
    ::lchown(path(relative).c_str(), user, user);
  }
  // The mode is set by chmod after creation because the umask would otherwise trim modes such as
  // 01777.
  void directory(const std::string& relative, uid_t user, mode_t mode) const {
    fs::create_directory(path(relative));
    own(relative, user);
    ::chmod(path(relative).c_str(), mode);
  }
  void file(const std::string& relative, uid_t user, mode_t mode, const std::string& text) const {
    dir.write(relative, text);
    // The owner changes before the mode because Linux clears the set-user-ID bit of an executable
    // on chown: in the other order a file asked for as 04755 would end as 0755.
    own(relative, user);
    ::chmod(path(relative).c_str(), mode);
  }
  void link(const std::string& relative, const std::string& target, uid_t user) const {
    fs::create_symlink(target, path(relative));
    own(relative, user);
  }
  // Describes a link itself, not its target. A path that cannot be read gives a zeroed struct
  // whose st_uid looks like root's, so the checks on an owner go with one on text, mode or link
  // count.
  struct stat status(const std::string& relative) const {
    struct stat st {};
    ::lstat(path(relative).c_str(), &st);
    return st;
  }
};

// Each case plants entries on a fresh board, runs the program once and compares the outcome. The
// lambdas that capture by reference use kHers, which outlives them as they are called only within
// this function.
void checkPlantedEntries(uid_t runner, const std::string& binary) {
  const std::string kHers = "her file\r\n";
  const struct {
    const char* name;
    std::function<void(const PlantedBoard&)> plant;
    // Empty when the run must succeed; else where it stops and why.
    const char* refusedAt;
    // Must be set whenever refusedAt is, since the expected message is built from both. An empty
    // check adds nothing to the common ones.
    const char* reason;
    std::function<void(const PlantedBoard&)> check;
  } cases[] = {
      {"her directory at the exact spelling, the sysop's own beside it",
       [](const PlantedBoard& b) {
         // The configuration says SH\BUL, which matches her directory letter for letter. The run
         // must pass it over and write into the sysop's SH/bul, whose name differs only in case.
         b.directory("SH/bul", b.runner, 0755);
         b.directory("SH/BUL", kStranger, 0755);
         b.link("SH/BUL/D.ANS", b.path("HOME/precious"), kStranger);
         b.link("SH/BUL/T.ANS", b.path("HOME/precious"), kStranger);
       },
       nullptr, nullptr,
       [](const PlantedBoard& b) {
         EXPECT_NE(b.dir.read("SH/bul/D.ANS"), "");
         EXPECT_NE(b.dir.read("SH/bul/T.ANS"), "");
       }},
      {"her directory alone",
       [](const PlantedBoard& b) {
         b.directory("SH/BUL", kStranger, 0755);
         b.link("SH/BUL/T.ANS", b.path("HOME/precious"), kStranger);
       },
       "SH/BUL", "refusing a directory owned by another user in a shared directory", nullptr},
      {"her link at the directory's name",
       [](const PlantedBoard& b) { b.link("SH/BUL", b.path("HOME"), kStranger); }, "SH/BUL",
       "refusing to follow a symbolic link owned by another user in a shared directory", nullptr},
      {"her set-user-ID look-alike beside the sysop's own bulletin",
       [&](const PlantedBoard& b) {
         b.directory("SH/bul", b.runner, 01777);
         b.file("SH/bul/d.ans", b.runner, 04755, kOldDoor);
         b.file("SH/bul/D.ANS", kStranger, 04777, kHers);
       },
       nullptr, nullptr,
       [&](const PlantedBoard& b) {
         EXPECT_NE(b.dir.read("SH/bul/d.ans"), kOldDoor);
         EXPECT_EQ(b.status("SH/bul/d.ans").st_uid, b.runner);
         // The new bulletin keeps the old one's permissions without the set-user-ID bit: 04755
         // becomes 0755.
         EXPECT_EQ(b.status("SH/bul/d.ans").st_mode & 07777, 0755u);
         EXPECT_EQ(b.dir.read("SH/bul/D.ANS"), kHers);
         EXPECT_EQ(b.status("SH/bul/D.ANS").st_uid, kStranger);
       }},
      {"her bulletin alone",
       [&](const PlantedBoard& b) {
         b.directory("SH/bul", b.runner, 01777);
         b.file("SH/bul/D.ANS", kStranger, 0666, kHers);
       },
       "SH/bul/D.ANS", "refusing a file owned by another user in a shared directory",
       [&](const PlantedBoard& b) { EXPECT_EQ(b.dir.read("SH/bul/D.ANS"), kHers); }},
      {"a hard link to another user's file at the bulletin's name",
       [&](const PlantedBoard& b) {
         // With mode 0755 the directory is not shared, so a file of another owner in it is no
         // reason to refuse. The bulletin must then be put in place as a new file: writing into
         // the old one would change HOME/third through the hard link.
         b.directory("SH/bul", b.runner, 0755);
         b.file("HOME/third", kStranger, 0666, kHers);
         fs::create_hard_link(b.path("HOME/third"), b.path("SH/bul/D.ANS"));
       },
       nullptr, nullptr,
       [&](const PlantedBoard& b) {
         EXPECT_EQ(b.dir.read("HOME/third"), kHers);
         EXPECT_EQ(b.status("SH/bul/D.ANS").st_uid, b.runner);
         EXPECT_EQ(b.status("SH/bul/D.ANS").st_nlink, 1u);
       }},
      // The pair's lock file is judged as a bulletin is.
      {"her file at the lock file's name",
       [&](const PlantedBoard& b) {
         b.directory("SH/bul", b.runner, 01777);
         b.file("SH/bul/.kestramo.lock", kStranger, 0666, kHers);
       },
       "SH/bul/.kestramo.lock", "refusing a file owned by another user in a shared directory",
       [&](const PlantedBoard& b) { EXPECT_EQ(b.dir.read("SH/bul/.kestramo.lock"), kHers); }},
      {"her link at the lock file's name",
       [&](const PlantedBoard& b) {
         b.directory("SH/bul", b.runner, 01777);
         b.link("SH/bul/.kestramo.lock", b.path("HOME/precious"), kStranger);
       },
       "SH/bul/.kestramo.lock",
       "refusing to follow a symbolic link owned by another user in a shared directory", nullptr},
      {"a hard link to the sysop's own file at the lock file's name",
       [&](const PlantedBoard& b) {
         b.directory("SH/bul", b.runner, 01777);
         // The runner owns this file, so ownership alone would let it pass; the link count of 2 is
         // what gets it refused. The check finds the count still at 2, so the refused name was not
         // removed.
         fs::create_hard_link(b.path("HOME/precious"), b.path("SH/bul/.kestramo.lock"));
       },
       "SH/bul/.kestramo.lock", "refusing a lock file that has other hard links",
       [&](const PlantedBoard& b) { EXPECT_EQ(b.status("HOME/precious").st_nlink, 2u); }},
      {"the lock file a killed run of the sysop's left",
       [&](const PlantedBoard& b) {
         b.directory("SH/bul", b.runner, 01777);
         b.file("SH/bul/.kestramo.lock", b.runner, 0600, "");
       },
       nullptr, nullptr,
       [&](const PlantedBoard& b) {
         // The leftover does not block the run, which takes the lock file over and removes it at
         // the end.
         EXPECT_EQ(sortedNames(b.path("SH/bul")), (std::vector<std::string>{"D.ANS", "T.ANS"}));
       }},
      {"her link at a day log",
       [](const PlantedBoard& b) {
         b.directory("SH/bul", b.runner, 0755);
         ::chmod(b.path("SH/LOGS").c_str(), 01777);
         // The real log has to go first, as create_symlink throws when the name is taken.
         fs::remove(b.path("SH/LOGS/SYSOP.LOG"));
         b.link("SH/LOGS/SYSOP.LOG", b.path("HOME/secret"), kStranger);
       },
       "SH/LOGS/SYSOP.LOG",
       "refusing to follow a symbolic link owned by another user in a shared directory", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlantedBoard board(runner);
    c.plant(board);
    ChildOptions options;
    if (runner != ::geteuid()) options.user = static_cast<int>(runner);
    const ChildEnd end = ChildRun(binary, board.dir.path(), {}, options).finish();
    if (c.refusedAt == nullptr) {
      EXPECT_EQ(end.shellStatus(), 0) << end.errors;
      EXPECT_EQ(end.errors, "");
    } else {
      EXPECT_EQ(end.shellStatus(), 1);
      const std::string where = fs::canonical(board.dir.path()).string() + "/" + c.refusedAt;
      EXPECT_TRUE(end.errors.ends_with(" (" + where + "): " + c.reason + " (Critical Error 75)\n"))
          << end.errors;
      EXPECT_TRUE(end.output.ends_with("Critical Error  75  has occurred...Aborting\r\n"))
          << end.output;
    }
    // Common to all cases, including those that succeed: no planted entry may lead a write to the
    // sysop's file.
    EXPECT_EQ(board.dir.read("HOME/precious"), kPrecious);
    if (c.check) c.check(board);
  }
}

TEST(SharedDirectories, PlantedEntriesRunByRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "entries owned by other users can only be made by root";
  checkPlantedEntries(0, KESTRAMO_BINARY);
}

TEST(SharedDirectories, PlantedEntriesRunByAnUnprivilegedUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "entries owned by other users can only be made by root";
  // Has to outlive the checks below, as the program they start lies in it.
  ScratchDirectory tools;
  std::string reason;
  const std::string copy = unprivilegedProgram(tools, reason);
  if (copy.empty()) GTEST_SKIP() << reason;
  checkPlantedEntries(kNobody, copy);
}

TEST(SharedDirectories, LinksAtABulletinsNameRunByRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "links owned by other users can only be made by root";
  checkLinkRule(0, KESTRAMO_BINARY);
}

TEST(SharedDirectories, LinksAtABulletinsNameRunByAnUnprivilegedUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "links owned by other users can only be made by root";
  ScratchDirectory tools;
  const std::string copy = reachableProgramCopy(tools.path());
  if (!reachableByAll(tools.path())) {
    GTEST_SKIP() << tools.path() << " cannot be reached by an unprivileged user";
  }
  // Whatever else stands in that user's way (a mount without exec, an
  // emulator it may not run) leaves a run that says nothing at all.
  ChildOptions asNobody;
  // A failed probe skips the test, since each case would then fail for a reason that has nothing
  // to do with links.
  asNobody.user = static_cast<int>(kNobody);
  const ChildEnd probe = ChildRun(copy, tools.path(), {"--version"}, asNobody).finish();
  if (!probe.output.starts_with("kestramo ")) {
    GTEST_SKIP() << "user " << kNobody << " cannot run " << copy << " (status "
                 << probe.shellStatus() << "): " << probe.errors;
  }
  checkLinkRule(kNobody, copy);
}

}  // namespace
}  // namespace kestramo::test_support
