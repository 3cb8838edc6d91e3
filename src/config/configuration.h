// KESTRAMO.DAT: the board's titles, log directory, bulletin names, colour
// codes and doors, read field by field into StatsConfig, and the door list
// shown on the console.
#ifndef KESTRAMO_CONFIG_CONFIGURATION_H_
#define KESTRAMO_CONFIG_CONFIGURATION_H_

#include <array>
#include <functional>
#include <string>

#include "io/console.h"
#include "io/input.h"

namespace kestramo {

inline constexpr char kConfigurationFile[] = "KESTRAMO.DAT";
inline constexpr int kConfigurationChannel = 1;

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
  std::array<std::string, 11> ColourCodes;  // entries 1 to 7 are used
  float doorCount = 0;
  std::array<DoorRecord, 100> DoorTable;  // doors 1 to 99; entry 0 unused
};

// Opens KESTRAMO.DAT on channel 1 (leaving it open) and fills config.
// afterColourEntries runs right after the seven colour entries were read,
// before the door records. Sets currentFileName before the open.
// Failures: 53 (no file), 62 (too few fields), 9 (a 100th door), and any
// failure of the readers and number rules.
void readConfiguration(InputChannels& inputs, StatsConfig& config, std::string& currentFileName,
                       const std::function<void()>& afterColourEntries);

// Shows the doors three to a row and their total, then closes channel 1.
void showDoorList(Console& console, InputChannels& inputs, StatsConfig& config);

}  // namespace kestramo

#endif  // KESTRAMO_CONFIG_CONFIGURATION_H_
