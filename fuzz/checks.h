// Properties that the fuzz targets check on every input. Each check returns
// an empty text when everything held, or a description of what broke. The
// same functions replay the committed seeds and regression inputs in the
// ordinary test suite, so a finding stays fixed in every build.
#ifndef KESTRAMO_FUZZ_CHECKS_H_
#define KESTRAMO_FUZZ_CHECKS_H_

#include <string>
#include <string_view>

namespace kestramo::fuzz {

// Byte 0: the host's read size (0: no limit). The rest: a KESTRAMO.DAT.
// The field reader agrees with a plain byte-by-byte reader; the
// configuration holds exactly the fields that reader gives; the door list
// ends with the door total.
std::string checkFieldsAndConfiguration(std::string_view input);

// Byte 0: the host's read size. Then door file names separated by commas up
// to the first LF, then a day log. The line reader agrees with a plain
// reader for every read size; lines obey the line rules; the counts of the
// line analysis stay consistent after every line; the program's reader,
// alone and with workers, gathers the date of the log's lines that the
// reference one does.
std::string checkLinesAndAnalysis(std::string_view input);

// The input as a text for ParseNumber, and its first bytes as a double, a
// single, integers and a working value for NumberText and the roundings.
std::string checkNumbers(std::string_view input);

// A whole run in memory. Parts separated by kPartSeparator: the argument,
// KESTRAMO.DAT, the day logs SYSOP.LOG to SYSOP6.LOG ("?" for a log that is
// missing), and the host's faults (read size, disk space, open files). The
// run ends with status 0, no handle open and no temporary file; every
// bulletin file is the previous one byte for byte or a complete bulletin;
// the transcript ends in a failure message unless both bulletins were made.
std::string checkWholeRun(std::string_view input);

// One file given to an import (a day log, or a gzip, ZIP or tar archive as
// its first bytes say). The import ends without throwing, with a tally of
// exactly the logs and refusals the file gave (at least one), every name and
// refusal shown in printable ASCII, every date a day of the calendar, and
// no file written.
std::string checkImport(std::string_view input);

inline constexpr std::string_view kPartSeparator = "\n--8<--\n";

}  // namespace kestramo::fuzz

#endif  // KESTRAMO_FUZZ_CHECKS_H_
