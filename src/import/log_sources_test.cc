#include "import/log_sources.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/memory_platform.h"
#include "text/failure.h"

namespace kestramo {
namespace {

struct Member {
  std::string name;
  std::string data;
  unsigned type = AE_IFREG;
  std::string link;  // a symbolic link's target, or a hard link's member
};

// An archive as a packer writes one, made by the same library, so that a
// test can hold every name a hostile archive may carry.
std::string packed(int format, const std::vector<Member>& members, bool gzip = false) {
  archive* out = archive_write_new();
  archive_write_set_format(out, format);
  if (gzip) archive_write_add_filter_gzip(out);
  std::vector<char> buffer(1 << 20);
  std::size_t used = 0;
  archive_write_open_memory(out, buffer.data(), buffer.size(), &used);
  for (const Member& member : members) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, member.name.c_str());
    archive_entry_set_filetype(entry, member.type);
    archive_entry_set_perm(entry, 0644);
    if (member.type == AE_IFLNK) {
      archive_entry_set_symlink(entry, member.link.c_str());
    } else if (!member.link.empty()) {
      archive_entry_set_hardlink(entry, member.link.c_str());
    } else {
      archive_entry_set_size(entry, static_cast<la_int64_t>(member.data.size()));
    }
    archive_write_header(out, entry);
    if (member.type == AE_IFREG && member.link.empty()) {
      archive_write_data(out, member.data.data(), member.data.size());
    }
    archive_entry_free(entry);
  }
  archive_write_close(out);
  archive_write_free(out);
  return std::string(buffer.data(), used);
}

struct Found {
  std::string shownName;
  std::string logName;
  std::string data;  // the bytes read, or the refusal after "refused: "
};

std::vector<Found> logsOf(MemoryPlatform& platform, std::vector<std::string> arguments) {
  LogSources sources(platform.fileSystem(), std::move(arguments));
  std::vector<Found> found;
  ImportedLog log;
  while (sources.next(log)) {
    Found one{log.shownName, log.logName, ""};
    if (!log.file) {
      one.data = "refused: " + log.refusal;
    } else {
      char block[7];  // small reads: a member is a stream, not a buffer
      std::size_t count = 0;
      do {
        EXPECT_TRUE(log.file->read(block, sizeof block, count).ok()) << log.shownName;
        one.data.append(block, count);
      } while (count > 0);
      EXPECT_TRUE(log.file->close().ok());
      log.file.reset();
    }
    found.push_back(one);
  }
  return found;
}

bool operator==(const Found& a, const Found& b) {
  return a.shownName == b.shownName && a.logName == b.logName && a.data == b.data;
}
void PrintTo(const Found& f, std::ostream* out) {
  *out << "{" << f.shownName << ", " << f.logName << ", " << f.data << "}";
}

// Names that climb out, start at the root or carry control bytes are only
// shown (cleaned) and their last part kept; links, directories, devices and
// members of other names are passed over; nothing is ever written. A ZIP
// read as a stream tells a link only in its central directory, at its end:
// there a link is a member holding its target's name, read as those bytes
// and never followed.
TEST(LogSources, AnArchiveGivesOnlyItsRegularLogsAndWritesNothing) {
  const std::vector<Member> members = {
      {"../../etc/SYSOP.LOG", "climbing\r\n", AE_IFREG, ""},
      {"/var/boards/SYSOP1.LOG", "absolute\r\n", AE_IFREG, ""},
      {"LOGS/", "", AE_IFDIR, ""},
      {"LINK.LOG", "", AE_IFLNK, "/etc/passwd"},
      {"HARD.LOG", "", AE_IFREG, "../../etc/SYSOP.LOG"},
      {"FIFO.LOG", "", AE_IFIFO, ""},
      {"README.TXT", "not a log\r\n", AE_IFREG, ""},
      {"old/sysop2.log", "lower case\r\n", AE_IFREG, ""},
      {"\x1b[2J\x07.LOG", "control bytes\r\n", AE_IFREG, ""},
  };
  const std::vector<Found> wanted = {
      {"A:../../etc/SYSOP.LOG", "SYSOP.LOG", "climbing\r\n"},
      {"A:/var/boards/SYSOP1.LOG", "SYSOP1.LOG", "absolute\r\n"},
      {"A:old/sysop2.log", "sysop2.log", "lower case\r\n"},
      {"A:?[2J?.LOG", "?[2J?.LOG", "control bytes\r\n"},
  };
  for (const int format : {ARCHIVE_FORMAT_ZIP, ARCHIVE_FORMAT_TAR_PAX_RESTRICTED}) {
    for (const bool gzip : {false, true}) {
      if (format == ARCHIVE_FORMAT_ZIP && gzip) continue;
      SCOPED_TRACE(std::to_string(format) + (gzip ? " gzipped" : ""));
      MemoryPlatform platform;
      platform.files.addFile("/BOARD/A", packed(format, members, gzip));
      platform.files.setWorkingDirectory("/BOARD");
      const std::vector<std::string> before = platform.files.paths();
      std::vector<Found> expected = wanted;
      if (format == ARCHIVE_FORMAT_ZIP) {
        expected.insert(expected.begin() + 2, {{"A:LINK.LOG", "LINK.LOG", "/etc/passwd"},
                                               {"A:HARD.LOG", "HARD.LOG", ""}});
      }
      EXPECT_EQ(logsOf(platform, {"A"}), expected);
      EXPECT_EQ(platform.files.paths(), before);
    }
  }
}

// A gzip file of one log is that log under its name less .gz; a date given
// with a path goes with every log it gives; an archive cut short refuses its
// member, an archive of no log is refused, and the paths after them are
// still read.
TEST(LogSources, GzipFilesDatesAndBrokenArchives) {
  MemoryPlatform platform;
  platform.files.setWorkingDirectory("/BOARD");
  archive* out = archive_write_new();
  archive_write_set_format_raw(out);
  archive_write_add_filter_gzip(out);
  std::vector<char> buffer(1 << 16);
  std::size_t used = 0;
  archive_write_open_memory(out, buffer.data(), buffer.size(), &used);
  archive_entry* entry = archive_entry_new();
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_write_header(out, entry);
  archive_write_data(out, "zipped day\r\n", 12);
  archive_entry_free(entry);
  archive_write_close(out);
  archive_write_free(out);
  platform.files.addFile("/BOARD/SYSOP-1996.LOG.gz", std::string(buffer.data(), used));
  const std::string zip =
      packed(ARCHIVE_FORMAT_ZIP, {{"X.LOG", std::string(5000, 'x'), AE_IFREG, ""}});
  platform.files.addFile("/BOARD/CUT.ZIP", zip.substr(0, 100));
  platform.files.addFile("/BOARD/PLAIN=1.LOG", "plain\r\n");
  platform.files.addFile("/BOARD/NOTES.ZIP",
                         packed(ARCHIVE_FORMAT_ZIP, {{"README.TXT", "notes\r\n", AE_IFREG, ""}}));

  LogSources sources(platform.fileSystem(), {"SYSOP-1996.LOG.gz=03-14-1996", "CUT.ZIP",
                                             "PLAIN=1.LOG", "NOTES.ZIP", "MISSING.LOG"});
  ImportedLog log;
  ASSERT_TRUE(sources.next(log));
  EXPECT_EQ(log.shownName, "SYSOP-1996.LOG.gz");
  EXPECT_EQ(log.logName, "SYSOP-1996.LOG");
  ASSERT_TRUE(log.givenDate.has_value());
  EXPECT_EQ(DateText(*log.givenDate), "03-14-1996");
  ASSERT_TRUE(log.file);
  log.file.reset();

  // The member's data ends early: its read is refused.
  ASSERT_TRUE(sources.next(log));
  EXPECT_EQ(log.shownName, "CUT.ZIP:X.LOG");
  ASSERT_TRUE(log.file);
  char block[4096];
  std::size_t count = 1;
  Status read;
  while (read.ok() && count > 0) read = log.file->read(block, sizeof block, count);
  EXPECT_EQ(read.failure(), kPathFileAccessError);
  EXPECT_NE(read.reason(), "");
  log.file.reset();
  while (sources.next(log) && log.shownName.starts_with("CUT.ZIP")) {
    EXPECT_FALSE(log.file);
  }
  EXPECT_EQ(log.shownName, "PLAIN=1.LOG");
  EXPECT_FALSE(log.givenDate.has_value());
  ASSERT_TRUE(log.file);
  log.file.reset();
  // An archive without a log is the wrong file, and said to be.
  ASSERT_TRUE(sources.next(log));
  EXPECT_EQ(log.shownName, "NOTES.ZIP");
  EXPECT_FALSE(log.file);
  EXPECT_EQ(log.refusal, "holds no member whose name ends in .LOG");
  ASSERT_TRUE(sources.next(log));
  EXPECT_EQ(log.shownName, "MISSING.LOG");
  EXPECT_FALSE(log.file);
  EXPECT_NE(log.refusal, "");
  EXPECT_FALSE(sources.next(log));
}

TEST(LogSources, ADateIsTakenOnlyWhereOneIsWritten) {
  const struct {
    const char* argument;
    const char* path;
    const char* date;  // "" for none
  } cases[] = {
      {"OLD.LOG=03-14-1996", "OLD.LOG", "03-14-1996"},
      {"A=B.LOG=02-29-2000", "A=B.LOG", "02-29-2000"},
      {"OLD.LOG=02-29-1900", "OLD.LOG=02-29-1900", ""},
      {"OLD.LOG=13-01-1996", "OLD.LOG=13-01-1996", ""},
      {"OLD.LOG=3-14-1996", "OLD.LOG=3-14-1996", ""},
      {"=03-14-1996", "=03-14-1996", ""},
      {"OLD.LOG", "OLD.LOG", ""},
  };
  for (const auto& c : cases) {
    const ImportPath path = importPathOf(c.argument);
    EXPECT_EQ(path.path, c.path) << c.argument;
    EXPECT_EQ(path.date ? DateText(*path.date) : "", c.date) << c.argument;
  }
}

}  // namespace
}  // namespace kestramo
