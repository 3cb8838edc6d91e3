// KESTRAMO.DAT read field by field into StatsConfig, and the door list
// shown on the console.
#ifndef KESTRAMO_CONFIG_CONFIGURATION_H_
#define KESTRAMO_CONFIG_CONFIGURATION_H_

#include <functional>
#include <string>

#include "config/stats_config.h"
#include "io/console.h"
#include "io/input.h"

namespace kestramo {

inline constexpr char kConfigurationFile[] = "KESTRAMO.DAT";
inline constexpr int kConfigurationChannel = 1;

// The settings before the door records: two title lines, the log
// directory, the two bulletins and the seven colour entries.
inline constexpr int kSettingCount = 12;

// How far the reading of KESTRAMO.DAT got, so that a failure can say where
// it stopped and what it still expected. Lines count from 1; 0 is none yet.
struct ConfigurationPlace {
  int settings = 0;    // the settings read whole
  int doorRecord = 0;  // the door record being read, from 1; 0 before them
  int recordLine = 0;  // the line its first field began on
  int fieldLine = 0;   // the line the field being read began on
};

// Opens KESTRAMO.DAT on channel 1 (leaving it open) and fills config.
// afterColourEntries runs right after the seven colour entries were read,
// before the door records. Sets currentFileName before the open, and place
// as the reading goes.
// Failures: 53 (no file), 62 (too few fields), 9 (a 100th door), and any
// failure of the readers and number rules.
void readConfiguration(InputChannels& inputs, StatsConfig& config, std::string& currentFileName,
                       const std::function<void()>& afterColourEntries, ConfigurationPlace& place);
void readConfiguration(InputChannels& inputs, StatsConfig& config, std::string& currentFileName,
                       const std::function<void()>& afterColourEntries);

// Shows the doors three to a row and their total, then closes channel 1.
void showDoorList(Console& console, InputChannels& inputs, StatsConfig& config);

}  // namespace kestramo

#endif  // KESTRAMO_CONFIG_CONFIGURATION_H_
