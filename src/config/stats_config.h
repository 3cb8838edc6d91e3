// What KESTRAMO.DAT says, as the rest of the program reads it: the board's
// titles, log directory, bulletin names, colour codes and doors.
#ifndef KESTRAMO_CONFIG_STATS_CONFIG_H_
#define KESTRAMO_CONFIG_STATS_CONFIG_H_

#include <array>
#include <string>

namespace kestramo {

struct DoorRecord {
  std::string programFileName;
  std::string displayName;
  float usageCount = 0;
  // programFileName upper-cased once, for the line analysis.
  std::string searchName;
};

struct StatsConfig {
  std::string headerLine1;
  std::string headerLine2;
  std::string logDirectory;
  std::string doorBulletinFile;
  std::string timeBulletinFile;
  std::array<std::string, 11> colourCodes;  // entries 1 to 7 are used
  float doorCount = 0;
  std::array<DoorRecord, 100> doorTable;  // doors 1 to 99; entry 0 unused
};

}  // namespace kestramo

#endif  // KESTRAMO_CONFIG_STATS_CONFIG_H_
