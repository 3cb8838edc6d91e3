/*
 * Checks readDriveMap against a real directory tree, while the environment comes from a plain map,
 * so the process's own variables play no part. The fixture builds the tree afresh for each test,
 * and read() gathers the complaints in a member that the test examines beside the returned roots.
 * Each test calls read() once, because complaints_ is added to and not cleared in between.
 */
#include "platform/drive_map.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "test_support.h"

namespace kestramo {
namespace {

namespace fs = std::filesystem;

using test_support::componentsOf;

class DriveMapTest : public testing::Test {
 protected:
  // The members are initialised before this body runs, so root_ can be used here.
  DriveMapTest() {
    fs::create_directories(root_ / "dos" / "c");
    std::ofstream(root_ / "file.txt") << "x";
    fs::create_directory_symlink(root_ / "dos" / "c", root_ / "link");
  }

  DriveMap read(const std::map<std::string, std::string>& environment) {
    return readDriveMap(
        [&](const std::string& name) {
          // The pointer handed out belongs to a string in environment, which outlives the call to
          // readDriveMap.
          const auto it = environment.find(name);
          return it == environment.end() ? nullptr : it->second.c_str();
        },
        complaints_);
  }

  test_support::ScratchDirectory scratch_;
  // Must stay declared after scratch_, from which it is initialised. It is canonical because
  // readDriveMap resolves symbolic links: a scratch directory reached through one would otherwise
  // not match the expected roots.
  const fs::path root_ = fs::canonical(scratch_.path());
  std::vector<std::string> complaints_;
};

TEST_F(DriveMapTest, NothingSetMapsNothing) {
  EXPECT_TRUE(read({}).empty());
  EXPECT_TRUE(complaints_.empty());
}

TEST_F(DriveMapTest, DirectoriesAreTakenByTheirRealPath) {
  const std::string c = (root_ / "dos" / "c").string();
  // C ends in a slash, D goes through the symbolic link, and E steps back out of c, so that
  // dos/./c/.. has to come out as dos.
  const DriveMap drives = read({{"KESTRAMO_DRIVE_C", c + "/"},
                                {"KESTRAMO_DRIVE_D", (root_ / "link").string()},
                                {"KESTRAMO_DRIVE_E", (root_ / "dos" / "." / "c" / "..").string()},
                                {"KESTRAMO_DRIVE_Z", (root_ / "missing" / "z").string()}});
  EXPECT_TRUE(complaints_.empty());
  EXPECT_EQ(drives.roots['C' - 'A'], componentsOf(c));
  EXPECT_EQ(drives.roots['D' - 'A'], componentsOf(c));
  EXPECT_EQ(drives.roots['E' - 'A'], componentsOf(root_ / "dos"));
  // A directory that does not exist yet is kept as written; opening a name
  // on that drive then fails as a missing directory.
  EXPECT_EQ(drives.roots['Z' - 'A'], componentsOf(root_ / "missing" / "z"));
  EXPECT_FALSE(drives.roots['A' - 'A']);
}

TEST_F(DriveMapTest, BadValuesAreToldAndLeaveTheDriveUnmapped) {
  const std::string file = (root_ / "file.txt").string();
  // H is the one good value, set between bad ones, to show that a refused letter does not stop the
  // letters after it.
  const DriveMap drives = read({{"KESTRAMO_DRIVE_A", ""},
                                {"KESTRAMO_DRIVE_D", "dos/d"},
                                {"KESTRAMO_DRIVE_F", "~/dos"},
                                {"KESTRAMO_DRIVE_G", file},
                                {"KESTRAMO_DRIVE_H", (root_ / "dos").string()},
                                {"KESTRAMO_DRIVE_J", "dos\x1b[2J\xe9"}});
  EXPECT_EQ(complaints_,
            (std::vector<std::string>{
                "kestramo: KESTRAMO_DRIVE_A: empty value",
                "kestramo: KESTRAMO_DRIVE_D: not an absolute path: \"dos/d\"",
                "kestramo: KESTRAMO_DRIVE_F: not an absolute path: \"~/dos\"",
                "kestramo: KESTRAMO_DRIVE_G: not a directory: \"" + file + "\"",
                // Told, but never sent to the terminal as a command.
                "kestramo: KESTRAMO_DRIVE_J: not an absolute path: \"dos\\x1B[2J\\xE9\"",
            }));
  for (char letter : {'A', 'D', 'F', 'G', 'J'}) EXPECT_FALSE(drives.roots[letter - 'A']) << letter;
  EXPECT_EQ(drives.roots['H' - 'A'], componentsOf(root_ / "dos"));
}

}  // namespace
}  // namespace kestramo
