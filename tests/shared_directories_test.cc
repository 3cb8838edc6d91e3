// A bulletin directory that other users may write (mode 1777, as boards
// shared between accounts often have): a symbolic link planted at a
// bulletin's name must not make the run replace a file the link's owner
// could not touch. Run by root and by an unprivileged user.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_run.h"
#include "test_support.h"

namespace kestramo::test_support {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr uid_t kDirectoryOwner = 1234;
constexpr uid_t kStranger = 4321;

const std::string kPrecious = "the sysop's own file\n";
const std::string kOldDoor = "old door bulletin\r\n";
const std::string kLastLog = "LOGS\\SYSOP6.LOG Not Found... Resuming\r\n";

enum class LinkBy { kStranger, kDirectoryOwner, kRunner };

struct Board {
  ScratchDirectory dir;
  std::string victim;

  Board(uid_t runner, unsigned sharedMode, uid_t linkOwner) {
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
    own("HOME", runner);
    own("HOME/precious", runner);
    own("SHARED/D.ANS", runner);
    own("SHARED", kDirectoryOwner);
    ::chmod(path("SHARED").c_str(), sharedMode);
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
  for (; path != path.root_path(); path = path.parent_path()) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
  }
  return true;
}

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
      {"writable by all but not sticky", 0777, LinkBy::kStranger, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const uid_t linkOwner = c.linkBy == LinkBy::kStranger         ? kStranger
                            : c.linkBy == LinkBy::kDirectoryOwner ? kDirectoryOwner
                                                                  : runner;
    Board board(runner, c.sharedMode, linkOwner);
    ChildOptions options;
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
      EXPECT_TRUE(end.output.ends_with(kLastLog +
                                       "\r\n\r\n\x07"
                                       "Critical Error  75  has occurred...Aborting\r\n"))
          << end.output;
      EXPECT_EQ(board.dir.read("HOME/precious"), kPrecious);
      EXPECT_EQ(board.dir.read("SHARED/D.ANS"), kOldDoor);
      EXPECT_EQ(end.errors, "kestramo: creating the time usage bulletin: SHARED\\T.ANS (" +
                                fs::canonical(board.dir.path()).string() +
                                "/SHARED/T.ANS): refusing to follow a symbolic link owned by "
                                "another user in a shared directory (Critical Error 75)\n");
    }
    EXPECT_EQ(fs::read_symlink(board.path("SHARED/T.ANS")), board.victim);
    EXPECT_EQ(board.dir.list("SHARED"), (std::vector<std::string>{"D.ANS", "T.ANS"}));
    EXPECT_EQ(board.dir.list("HOME"), std::vector<std::string>{"precious"});
  }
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
