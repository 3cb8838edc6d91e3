// The day logs an import reads, from the paths of its command line: a day
// log of any name, a directory of them, or an archive (gzip, ZIP, a tar
// file, gzipped or not) that holds them, read through the system's archive
// library. What a file is, is told by its first bytes, never by its name.
//
// A directory gives its files whose names end in .LOG, .LOG.GZ or .ZIP
// (letters of any case), in the order of their names; its subdirectories
// are not entered. An archive gives its regular members whose names end in
// .LOG, in the archive's order; a gzip file of a single log is that log.
//
// Everything in an archive is hostile: its names are only shown (cleaned)
// and the last part of a name stored, nothing is ever written from it, its
// links and special members are passed over, and a member is read as a
// stream, a block at a time, however large it claims or turns out to be. A
// member that cannot be read (a checksum that does not match, a method not
// supported, data cut short) is refused by name; an archive that cannot be
// read on from there gives one refusal for the rest.
#ifndef KESTRAMO_IMPORT_LOG_SOURCES_H_
#define KESTRAMO_IMPORT_LOG_SOURCES_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "run/log_import.h"
#include "text/text_ops.h"

namespace kestramo {

// A path of the command line with the date it may carry: PATH=MM-DD-YYYY
// is PATH with that date; anything else is a path as it is.
struct ImportPath {
  std::string path;
  std::optional<CalendarDate> date;
};
ImportPath importPathOf(std::string_view argument);

class LogSources final : public ImportSources {
 public:
  // Keeps a reference to files, which must outlive it.
  LogSources(FileSystem& files, std::vector<std::string> arguments);
  ~LogSources() override;
  bool next(ImportedLog& log) override;

  class Archive;

 private:
  struct Pending {
    std::string shown;  // the path as the command line gave it, or the directory's and the name
    std::string path;   // the same, for the host
    std::optional<CalendarDate> date;
    bool fromDirectory = false;
  };
  bool nextFromArchive(ImportedLog& log);
  void openPending(const Pending& pending, ImportedLog& log);

  FileSystem& files_;
  std::vector<Pending> pending_;  // still to be looked at, the next one last
  std::unique_ptr<Archive> archive_;
};

// Every byte outside printable ASCII as '?', and at most 200 of them, for a
// name from a command line or an archive shown on the console.
std::string shownName(std::string_view name);

}  // namespace kestramo

#endif  // KESTRAMO_IMPORT_LOG_SOURCES_H_
