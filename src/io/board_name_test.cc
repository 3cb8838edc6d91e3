/*
 * Runs tables of names through resolveInputName and resolveOutputName and compares the outcome
 * with what the table row expects: a failure number, or the resolved name and the host path. The
 * first table passes no drive map, so C: is the host's root and other letters fail; the second
 * builds a map for its row and turns a "/" joined working directory into components. A last test
 * reads the reason text of a failure, which the tables leave unchecked. The resolvers work on
 * their arguments alone, so the rows need no files and do not depend on each other.
 */
#include "io/board_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "text/failure.h"

namespace kestramo {
namespace {

// Chooses the resolver. The two differ in when they report a bad drive: input fails on it before
// looking at the rest of the name, output checks the characters first. So "D:\A+B" with no D:
// gives 68 for input with a further component and 64 for output, and "1:X" gives 68 for input
// where output refuses the digit itself with 64.
enum class Way { kInput, kOutput };

// One row for the resolvers without a drive map. When failure is not 0 the two expected results
// are never looked at.
struct NameCase {
  Way way;
  std::string name;
  // Host components counted from the root; an empty list is the host's root itself.
  HostPath workingDirectory;
  int failure;  // 0: resolves
  // Empty means not compared, for rows that only ask whether the name is accepted.
  std::string resolved;
  // Empty means not compared, so a row with {} here says nothing about the host path.
  HostPath hostPath;
};

// Thirteen components of eight letters: "C:\" and these make 119 characters.
std::string deepDirectory() {
  // Each turn adds 9 characters, 117 in all, and "C:" makes 119. "\ABCDE.TXT" adds 10 and just
  // fits at 129; "\ABCDEF.TXT" makes 130 and is refused. "\ABCDEFGHI" would fit as written, but
  // the 8.3 form ABCDEFGH.I gains a point and also reaches 130.
  std::string name;
  // The separator comes first, so the result starts at the drive's root; rows that want a relative
  // name drop it with substr(1).
  for (int i = 0; i < 13; ++i) name += "\\ABCDEFGH";
  return name;
}

// Two components deep: two ".." reach the root, and a third is refused with 64.
const HostPath kHome = {"home", "sysop"};
// Typed as part of a name, ".local" would be refused for its leading point and the 200 letters
// would by themselves pass the limit of 129, so a row that resolves from here shows that neither
// rule touches the working directory.
const HostPath kOddHome = {"home", "sysop", ".local", "share", std::string(200, 'd')};

const NameCase kCases[] = {
    {Way::kInput, "", {}, 52, "", {}},
    {Way::kInput,
     "C:\\BBS\\LOGS\\SYSOP.LOG",
     kHome,
     0,
     "C:\\BBS\\LOGS\\SYSOP.LOG",
     {"BBS", "LOGS", "SYSOP.LOG"}},
    // Case and separators as written reach the host; the board sees C:\ and capitals.
    {Way::kInput,
     "c:/bbs/Logs/sysop.log",
     {},
     0,
     "C:\\BBS\\LOGS\\SYSOP.LOG",
     {"bbs", "Logs", "sysop.log"}},
    {Way::kInput,
     "KESTRAMO.DAT",
     kHome,
     0,
     "C:\\home\\sysop\\KESTRAMO.DAT",
     {"home", "sysop", "KESTRAMO.DAT"}},
    {Way::kInput,
     "C:kestramo.dat",
     kHome,
     0,
     "C:\\home\\sysop\\KESTRAMO.DAT",
     {"home", "sysop", "kestramo.dat"}},
    {Way::kInput, "\\BBS\\\\LOGS\\", kHome, 0, "C:\\BBS\\LOGS", {"BBS", "LOGS"}},
    {Way::kInput, "C:\\", kHome, 0, "C:\\", {}},
    // Drives: only C: exists, and input looks at the drive before anything else.
    {Way::kInput, "D:\\SYSOP.LOG", {}, 68, "", {}},
    {Way::kInput, "a:x", {}, 68, "", {}},
    {Way::kInput, "1:X", {}, 68, "", {}},
    {Way::kInput, "D:\\A+B\\X", {}, 68, "", {}},
    // 8.3 components.
    {Way::kInput, "ABCDEFGHI", {}, 0, "C:\\ABCDEFGH.I", {"ABCDEFGHI"}},
    {Way::kInput, "abcdefghijklmno", {}, 0, "C:\\ABCDEFGH.IJK", {"abcdefghijklmno"}},
    {Way::kInput, "ABCDEFGHI.TXT", {}, 64, "", {}},
    {Way::kInput, "ABCDEFGH.TXT", {}, 0, "C:\\ABCDEFGH.TXT", {"ABCDEFGH.TXT"}},
    {Way::kInput, "A.TEXT", {}, 0, "C:\\A.TEX", {"A.TEXT"}},
    {Way::kInput, "A.", {}, 0, "C:\\A", {"A."}},
    {Way::kInput, "A.B.C", {}, 64, "", {}},
    {Way::kInput, "A.TEXT.", {}, 64, "", {}},
    {Way::kInput, "A.TEX+", {}, 64, "", {}},  // a dropped character is still checked
    {Way::kInput, ".HIDDEN", {}, 64, "", {}},
    {Way::kInput, "...", {}, 64, "", {}},
    {Way::kInput, "LONGDIRECTORY\\X", {}, 0, "C:\\LONGDIRE.CTO\\X", {"LONGDIRECTORY", "X"}},
    // "." and "..", also through the working directory's own components.
    {Way::kInput, "BBS\\.\\LOGS\\..\\X", {}, 0, "C:\\BBS\\X", {"BBS", "X"}},
    {Way::kInput, "..\\..\\X", kHome, 0, "C:\\X", {"X"}},
    {Way::kInput, "..\\X", kHome, 0, "C:\\home\\X", {"home", "X"}},
    {Way::kInput, "..\\..\\..\\X", kHome, 64, "", {}},
    {Way::kInput, "\\..\\X", kHome, 64, "", {}},
    // Characters the board refuses.
    {Way::kInput, "A+B\\X", {}, 64, "", {}},
    {Way::kInput, "A|B\\X", {}, 64, "", {}},
    {Way::kInput, "SYSOP*.LOG", {}, 64, "", {}},
    {Way::kInput, "SYSOP?.LOG", {}, 64, "", {}},
    {Way::kInput, "A\x01", {}, 64, "", {}},
    {Way::kInput, "A\"B", {}, 64, "", {}},
    {Way::kInput, "A,B", {}, 64, "", {}},
    {Way::kInput, "A;B", {}, 64, "", {}},
    {Way::kInput, "A<B", {}, 64, "", {}},
    {Way::kInput, "A=B", {}, 64, "", {}},
    {Way::kInput, "A>B", {}, 64, "", {}},
    {Way::kInput, "A[B", {}, 64, "", {}},
    {Way::kInput, "A]B", {}, 64, "", {}},
    {Way::kInput, "C:\\A:B", {}, 64, "", {}},
    {Way::kInput, "CON1:", {}, 64, "", {}},  // device names are not supported
    {Way::kInput, "A B\xC4", {}, 0, "C:\\A B\xC4", {"A B\xC4"}},
    // 129 characters at most, counted after the 8.3 cut.
    {Way::kInput,
     deepDirectory() + "\\ABCDE.TXT",
     {},
     0,
     "C:" + deepDirectory() + "\\ABCDE.TXT",
     {}},
    {Way::kInput, deepDirectory() + "\\ABCDEF.TXT", {}, 64, "", {}},
    {Way::kInput, deepDirectory() + "\\ABCDEFGHI", {}, 64, "", {}},
    // The working directory's own components are neither checked nor counted.
    {Way::kInput,
     "KESTRAMO.DAT",
     kOddHome,
     0,
     "C:\\home\\sysop\\.local\\share\\" + std::string(200, 'd') + "\\KESTRAMO.DAT",
     {"home", "sysop", ".local", "share", std::string(200, 'd'), "KESTRAMO.DAT"}},
    {Way::kInput, deepDirectory().substr(1) + "\\ABCDE.TXT", kOddHome, 0, "", {}},
    {Way::kInput, deepDirectory().substr(1) + "\\ABCDEF.TXT", kOddHome, 64, "", {}},
    // Output: the characters are checked before the drive.
    {Way::kOutput, "", {}, 52, "", {}},
    {Way::kOutput, "C:\\BBS\\DOORS.BBS", {}, 0, "C:\\BBS\\DOORS.BBS", {"BBS", "DOORS.BBS"}},
    {Way::kOutput,
     "doors.bbs",
     kHome,
     0,
     "C:\\home\\sysop\\DOORS.BBS",
     {"home", "sysop", "doors.bbs"}},
    {Way::kOutput, "D:\\DOORS.BBS", {}, 68, "", {}},
    {Way::kOutput, "D:\\A+B", {}, 64, "", {}},
    {Way::kOutput, "1:DOORS.BBS", {}, 64, "", {}},
    {Way::kOutput, "DOORS:BBS", {}, 64, "", {}},
    {Way::kOutput, "DOORS?.BBS", {}, 64, "", {}},
    {Way::kOutput, "DOORS.BBS.OLD", {}, 64, "", {}},
    {Way::kOutput, "..\\..\\..\\DOORS.BBS", kHome, 64, "", {}},
    {Way::kOutput, deepDirectory() + "\\ABCDEF.TXT", {}, 64, "", {}},
};

TEST(BoardNameTest, ResolvesOrRefusesAsTheBoardDoes) {
  for (const NameCase& c : kCases) {
    // Puts the name into the message of a failed check, which otherwise would not tell the row.
    SCOPED_TRACE(c.name);
    try {
      const BoardName got = c.way == Way::kInput ? resolveInputName(c.name, c.workingDirectory)
                                                 : resolveOutputName(c.name, c.workingDirectory);
      // Reached only when nothing was thrown, so a row that expects a failure stops here. ASSERT
      // leaves the test body, and the rows after it are not run; the EXPECT checks go on to the
      // next row.
      ASSERT_EQ(c.failure, 0) << "resolved to " << got.resolved;
      if (!c.resolved.empty()) {
        EXPECT_EQ(got.resolved, c.resolved);
      }
      if (!c.hostPath.empty()) {
        EXPECT_EQ(got.hostPath, c.hostPath);
      }
    } catch (const Failure& f) {
      // Also catches a row that should resolve but threw: its expected 0 differs from the number
      // thrown.
      EXPECT_EQ(f.number(), c.failure);
    }
  }
}

// One row with a drive map of its own; an empty resolved or hostPath is not compared, as in
// NameCase.
struct MappedCase {
  // Letters must be capitals A to Z, because the test uses letter - 'A' as an index into the map's
  // roots.
  std::vector<std::pair<char, HostPath>> drives;
  std::string workingDirectory;  // "/" joined
  Way way;
  std::string name;
  int failure;
  std::string resolved;
  HostPath hostPath;
};

// Both roots lie under srv/dos, so a row can map C: to that parent and have D: nested in it. From
// /srv/dos/d/GAMES both then match, and D: wins with three components against two.
const HostPath kDriveC = {"srv", "dos", "c"};
const HostPath kDriveD = {"srv", "dos", "d"};

// Takes its first argument by value, so the shared drive roots stay as they are.
HostPath concat(HostPath a, const HostPath& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Depends on kDriveC and kDriveD being initialized above it. Roots match by whole components,
// which is why /srv/dos/cc is outside a C: at /srv/dos/c. Inside a mapped drive the working
// directory counts: "C:\" with 120 letters, a separator and the 10 of ABCDEF.TXT make 134, refused
// with 64. The same directory on D: adds nothing to "C:ABCDEF.TXT", since C: is not the current
// drive there and the name starts at its root.
const MappedCase kMappedCases[] = {
    // C: mapped: its names land in its directory, relative ones continue
    // from the working directory's place inside it.
    {{{'C', kDriveC}},
     "/srv/dos/c/BBS",
     Way::kInput,
     "KESTRAMO.DAT",
     0,
     "C:\\BBS\\KESTRAMO.DAT",
     concat(kDriveC, {"BBS", "KESTRAMO.DAT"})},
    {{{'C', kDriveC}},
     "/srv/dos/c/BBS",
     Way::kInput,
     "C:\\BBS\\LOGS\\SYSOP.LOG",
     0,
     "C:\\BBS\\LOGS\\SYSOP.LOG",
     concat(kDriveC, {"BBS", "LOGS", "SYSOP.LOG"})},
    {{{'C', kDriveC}},
     "/srv/dos/c/BBS",
     Way::kOutput,
     "c:bulletin\\doors.bbs",
     0,
     "C:\\BBS\\BULLETIN\\DOORS.BBS",
     concat(kDriveC, {"BBS", "bulletin", "doors.bbs"})},
    // Outside every mapped directory: relative names follow the host's
    // working directory as today; a name from the root is on C:.
    {{{'C', kDriveC}},
     "/home/sysop",
     Way::kInput,
     "KESTRAMO.DAT",
     0,
     "C:\\home\\sysop\\KESTRAMO.DAT",
     {"home", "sysop", "KESTRAMO.DAT"}},
    {{{'C', kDriveC}},
     "/home/sysop",
     Way::kInput,
     "\\BBS\\LOGS",
     0,
     "C:\\BBS\\LOGS",
     concat(kDriveC, {"BBS", "LOGS"})},
    {{{'C', kDriveC}},
     "/srv/dos/cc",
     Way::kInput,
     "X",
     0,
     "C:\\srv\\dos\\cc\\X",
     {"srv", "dos", "cc", "X"}},
    // Only D: mapped: C: stays the host's root, other letters are missing.
    {{{'D', kDriveD}},
     "/home/sysop",
     Way::kInput,
     "\\BBS\\LOGS",
     0,
     "C:\\BBS\\LOGS",
     {"BBS", "LOGS"}},
    {{{'D', kDriveD}}, "/home/sysop", Way::kInput, "C:\\BBS", 0, "C:\\BBS", {"BBS"}},
    {{{'D', kDriveD}},
     "/",
     Way::kInput,
     "d:\\Games\\x",
     0,
     "D:\\GAMES\\X",
     concat(kDriveD, {"Games", "x"})},
    {{{'D', kDriveD}}, "/", Way::kInput, "E:\\SYSOP.LOG", 68, "", {}},
    {{{'D', kDriveD}}, "/", Way::kInput, "E:\\A+B", 68, "", {}},
    {{{'D', kDriveD}}, "/", Way::kOutput, "E:\\DOORS.BBS", 68, "", {}},
    {{{'D', kDriveD}}, "/", Way::kOutput, "E:\\A+B", 64, "", {}},
    // The current drive is the one holding the working directory, the
    // deepest when mappings nest; a name from the root starts at its root.
    {{{'C', kDriveC}, {'D', kDriveD}},
     "/srv/dos/d/GAMES",
     Way::kInput,
     "\\BBS\\LOGS",
     0,
     "D:\\BBS\\LOGS",
     concat(kDriveD, {"BBS", "LOGS"})},
    {{{'C', {"srv", "dos"}}, {'D', kDriveD}},
     "/srv/dos/d/GAMES",
     Way::kInput,
     "X",
     0,
     "D:\\GAMES\\X",
     concat(kDriveD, {"GAMES", "X"})},
    {{{'C', kDriveC}, {'D', kDriveD}},
     "/srv/dos/c/BBS",
     Way::kInput,
     "D:X",
     0,
     "D:\\X",
     concat(kDriveD, {"X"})},
    // ".." stops at the drive's root, also through the working directory.
    {{{'C', kDriveC}}, "/srv/dos/c/BBS", Way::kInput, "..\\X", 0, "C:\\X", concat(kDriveC, {"X"})},
    {{{'C', kDriveC}}, "/srv/dos/c/BBS", Way::kInput, "..\\..\\X", 64, "", {}},
    {{{'C', kDriveC}}, "/srv/dos/c", Way::kInput, "C:\\..\\ETC\\PASSWD", 64, "", {}},
    {{{'D', kDriveD}}, "/", Way::kOutput, "D:..\\DOORS.BBS", 64, "", {}},
    // 129 characters counted from the drive's root, the working directory's
    // place inside the drive included.
    {{{'C', kDriveC}},
     "/srv/dos/c" +
         [] {
           std::string path;
           // The host spelling of deepDirectory: thirteen components inside the drive bring the
           // full name to 119 before the file name, and ABCDE.TXT with its separator fills it to
           // exactly 129.
           for (int i = 0; i < 13; ++i) path += "/ABCDEFGH";
           return path;
         }(),
     Way::kInput,
     "ABCDE.TXT",
     0,
     "C:" + deepDirectory() + "\\ABCDE.TXT",
     {}},
    {{{'C', kDriveC}},
     "/srv/dos/c" +
         [] {
           std::string path;
           // The same depth as the row before; the one letter more in ABCDEF.TXT makes 130.
           for (int i = 0; i < 13; ++i) path += "/ABCDEFGH";
           return path;
         }(),
     Way::kInput,
     "ABCDEF.TXT",
     64,
     "",
     {}},
    {{{'C', kDriveC}},
     "/srv/dos/c/" + std::string(120, 'd'),
     Way::kInput,
     "ABCDEF.TXT",
     64,
     "",
     {}},
    {{{'D', kDriveD}},
     "/srv/dos/d/" + std::string(120, 'd'),
     Way::kInput,
     "C:ABCDEF.TXT",
     0,
     "C:\\ABCDEF.TXT",
     {"ABCDEF.TXT"}},
};

TEST(BoardNameTest, ResolvesOnMappedDrives) {
  for (const MappedCase& c : kMappedCases) {
    SCOPED_TRACE(c.workingDirectory + " " + c.name);
    DriveMap drives;
    // Letters the row does not list keep an empty root, which means the host's root for C: and
    // failure 68 for the others.
    for (const auto& [letter, root] : c.drives) drives.roots[letter - 'A'] = root;
    const HostPath cwd = test_support::componentsOf(c.workingDirectory);
    try {
      const BoardName got = c.way == Way::kInput ? resolveInputName(c.name, cwd, drives)
                                                 : resolveOutputName(c.name, cwd, drives);
      // As in the first test, a row that wrongly resolves ends the whole test here.
      ASSERT_EQ(c.failure, 0) << "resolved to " << got.resolved;
      if (!c.resolved.empty()) {
        EXPECT_EQ(got.resolved, c.resolved);
      }
      if (!c.hostPath.empty()) {
        EXPECT_EQ(got.hostPath, c.hostPath);
      }
    } catch (const Failure& f) {
      EXPECT_EQ(f.number(), c.failure);
    }
  }
}

// The letter is upper-cased before the reason is built, so "e:x" also reports E:. The second name
// is relative as well, showing that a missing drive fails the same way with or without a leading
// separator.
TEST(BoardNameTest, AMissingDriveSaysWhichOne) {
  for (const char* name : {"E:\\SYSOP.LOG", "e:x"}) {
    try {
      resolveInputName(name, {}, DriveMap());
      // Without this a name that resolved would pass unnoticed, as the checks below run only after
      // a throw. It records the failure and lets the loop go on.
      ADD_FAILURE() << name << " resolved";
    } catch (const Failure& f) {
      EXPECT_EQ(f.number(), 68);
      EXPECT_EQ(f.reason(), "drive E: is not mapped");
    }
  }
}

}  // namespace
}  // namespace kestramo
