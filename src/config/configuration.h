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
