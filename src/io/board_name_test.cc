#include "io/board_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/failure.h"

namespace kestramo {
namespace {

enum class Way { kInput, kOutput };

struct NameCase {
  Way way;
  std::string name;
  HostPath workingDirectory;
  int failure;  // 0: resolves
  std::string resolved;
  HostPath hostPath;
};

// Thirteen components of eight letters: "C:\" and these make 119 characters.
std::string deepDirectory() {
  std::string name;
  for (int i = 0; i < 13; ++i) name += "\\ABCDEFGH";
  return name;
}

const HostPath kHome = {"home", "sysop"};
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
    SCOPED_TRACE(c.name);
    try {
      const BoardName got = c.way == Way::kInput ? resolveInputName(c.name, c.workingDirectory)
                                                 : resolveOutputName(c.name, c.workingDirectory);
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

}  // namespace
}  // namespace kestramo
