/*
 * Reads the settings and door records in file order and lists the doors. The two halves share
 * channel 1: reading leaves it open and the listing closes it. Progress goes into place as each
 * field is taken, so it still tells where the reading stood when a failure leaves by exception.
 */
#include "config/configuration.h"

#include "text/numbers.h"
#include "text/text_ops.h"

namespace kestramo {

namespace {

constexpr int kNameListWidth = 22;

// Text without a number reads as 0, so none gives |0; a minus sign stays, so -1 gives |-1.
std::string colourCode(const std::string& field) {
  // The number is shown in its double text form, so 07 gives |7 and 1E1 |10;
  // a note after a semicolon ends the number and is ignored.
  return Concat("|", TrimLeadingBlanks(NumberText(ParseNumber(field))));
}

}  // namespace

void readConfiguration(InputChannels& inputs, StatsConfig& config, std::string& currentFileName,
                       const std::function<void()>& afterColourEntries, ConfigurationPlace& place) {
  place = ConfigurationPlace();
  currentFileName = kConfigurationFile;
  inputs.openForInput(kConfigurationFile, kConfigurationChannel);
  const auto field = [&] {
    // Noted before the read, so a failing field leaves its own line behind.
    place.fieldLine = inputs.lineNumber(kConfigurationChannel);
    return inputs.readField(kConfigurationChannel);
  };
  const auto setting = [&](std::string& value) {
    value = field();
    // Reached only when the read succeeded, so a failed setting is not counted.
    ++place.settings;
  };
  setting(config.headerLine1);
  setting(config.headerLine2);
  setting(config.logDirectory);
  setting(config.doorBulletinFile);
  setting(config.timeBulletinFile);
  for (int i = 1; i <= 7; ++i) {
    const std::string entry = field();
    CheckedIndex(config.colourCodes, i) = colourCode(entry);
    ++place.settings;
  }
  // Only the settings are fresh here; doorCount and the table still hold what config came in with.
  afterColourEntries();

  config.doorCount = 0;
  while (!inputs.atEndOfData(kConfigurationChannel)) {
    config.doorCount = ToSingle(static_cast<long double>(config.doorCount) + 1);
    ++place.doorRecord;
    place.recordLine = place.fieldLine = inputs.lineNumber(kConfigurationChannel);
    // The table slot is taken before its fields are read, so a 100th record
    // fails on its index whatever its fields hold.
    DoorRecord& door = CheckedIndex(config.doorTable, config.doorCount);
    door.programFileName = field();
    door.displayName = field();
    // A period anywhere counts, even in a directory: C:\DOORS.2\CHESS stays as it is, while an
    // empty name becomes .BAT.
    if (FindText(door.programFileName, ".") == 0) {
      door.programFileName = Concat(door.programFileName, ".BAT");
    }
    door.usageCount = 0;
    // Taken after the extension is added, so the search name has it too.
    door.searchName = UpperCase(door.programFileName);
  }
}

void readConfiguration(InputChannels& inputs, StatsConfig& config, std::string& currentFileName,
                       const std::function<void()>& afterColourEntries) {
  ConfigurationPlace place;
  readConfiguration(inputs, config, currentFileName, afterColourEntries, place);
}

void showDoorList(Console& console, InputChannels& inputs, StatsConfig& config) {
  const std::string rule = RepeatChar(77, 205);
  console.setColour(15, 0);
  console.printText(rule);
  console.endLine();
  console.setColour(9, 0);
  for (float k = 1; k <= config.doorCount; k = ToSingle(static_cast<long double>(k) + 1)) {
    std::string name = CheckedIndex(config.doorTable, k).displayName;
    if (TextLength(name) > kNameListWidth) name = LeftPart(name, kNameListWidth);
    const long double slot = RemainderOf(RoundToLong(static_cast<long double>(k) - 1), 3);
    // Doors 1, 2 and 3 start at columns 3, 28 and 53, and door 4 at 3 again; a name of 22 leaves
    // three blanks before the next.
    console.tabTo(RoundToInt(3 + 25 * slot));
    console.printText(name);
    console.endRequest();
    if (RemainderOf(RoundToLong(k), 3) == 0) console.endLine();
  }
  console.setColour(15, 0);
  // A last row of one or two doors is still open here. The console ends it when 77 more characters
  // do not fit in 80 columns: after "  Alpha" they do not, after "  A" they just do.
  console.printText(rule);
  console.endLine();
  console.endLine();
  console.setColour(13, 0);
  console.printText("Total Number of Doors: ");
  console.printNumber(config.doorCount);
  console.endLine();
  console.endLine();
  inputs.closeInput(kConfigurationChannel);
}

}  // namespace kestramo
