// What a database's name stands for, and the host's words for the error
// SQLite last met. The store's own files are reached through
// platform/store_files.h.
#ifndef KESTRAMO_PLATFORM_DATABASE_FILES_H_
#define KESTRAMO_PLATFORM_DATABASE_FILES_H_

#include <string>

#include "text/status.h"

namespace kestramo {

enum class NamedFile { kRegular, kDirectory, kOther, kMissing, kDanglingLink, kUnreachable };

// The database's name from the host's root, as the host spells it (the
// working directory before a relative one, "." and ".." taken away), for
// the messages; the name as it is when the host cannot tell.
std::string databaseHostPath(const std::string& path);

// What the name stands for, links followed, into named. A name no store
// could be read from answers with what a read of it would meet: not there (a
// link to nothing included) or unreachable, from the host's error map
// (HostOperation::kNameInspect), or a directory where a file was wanted (64);
// with the host's words for it. A regular file or another kind of entry
// answers ok.
Status inspectNamedFile(const std::string& path, NamedFile& named);

// The host's words for an error code SQLite reports from the host
// (sqlite3_system_errno), and whether it means the disk is full.
std::string databaseHostError(int error);
bool databaseDiskFull(int error);

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_DATABASE_FILES_H_
