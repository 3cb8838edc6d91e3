// The few steps the history takes on the host's files itself, beside what
// SQLite does: what a database's name stands for, a new database put in
// place whole, and the host's words for the error SQLite last met.
#ifndef KESTRAMO_PLATFORM_DATABASE_FILES_H_
#define KESTRAMO_PLATFORM_DATABASE_FILES_H_

#include <string>

namespace kestramo {

struct NamedFile {
  enum class Kind { kRegular, kDirectory, kOther, kMissing, kDanglingLink, kUnreachable };
  Kind kind = Kind::kMissing;
  // The host's words for why it is missing (a link to nothing included)
  // or unreachable, or for a directory where a file was wanted.
  std::string reason;
};

// What the name stands for, links followed.
NamedFile inspectNamedFile(const std::string& path);

// The name to hand SQLite for the database at path (a regular file, or
// none yet), once every entry on the way has been judged as a bulletin's
// are: where the file really is, with no link left in it, so that SQLite,
// told to follow none, opens what was judged. SQLite makes its journal
// beside the database by name, which nothing here can guard: a database
// whose directory others may write is refused, as is anything another
// user planted on the way. Refusals are a Failure with the reason.
std::string guardedDatabaseName(const std::string& path);

// Creates an empty file under a name nothing else has, beside path and
// for this process alone; the name, or a Failure with the host's reason.
std::string createAsideOf(const std::string& path);

// Gives the file at from the name to without ever replacing a file of that
// name (false, with from left as it was, when there is one), and makes the
// new name last. Any other failure is a Failure with the host's reason.
bool placeWithoutReplacing(const std::string& from, const std::string& to);

// Removes the file when it is there; never fails.
void removeIfThere(const std::string& path);

// The host's words for an error code SQLite reports from the host
// (sqlite3_system_errno), and whether it means the disk is full.
std::string databaseHostError(int error);
bool databaseDiskFull(int error);

}  // namespace kestramo

#endif  // KESTRAMO_PLATFORM_DATABASE_FILES_H_
