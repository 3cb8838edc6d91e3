/*
 * Writes the two bulletins: the header block, a line per hour or door with its count and bar, and
 * the closing lines. The entry points open channel 2 and announce the file; the functions for the
 * lines alone print and close the channel, so nothing can follow them on it. Bars are scaled by
 * the largest hour or door count kept in the log state.
 */
#include "bulletins/bulletins.h"

#include "text/numbers.h"
#include "text/text_ops.h"

namespace kestramo {

namespace {

// A count of 0 gives an empty text, so such a line ends after its colour code.
std::string bar(float count, float topCount, int fullBar) {
  return RepeatChar(barBlocks(count, topCount, fullBar), 254);
}

std::string hourLabel(int hour) {
  // The number text has a sign position in front: 7 is " 7", whose second character after a 0
  // makes 07, while 13 is cut to its last two characters.
  const std::string digits = RightPart(NumberText(static_cast<std::int16_t>(hour)), 2);
  return hour < 10 ? Concat("0", MiddlePart(digits, 2, 1)) : digits;
}

// "(count)" in its colour codes, the tab to the bar's column, the bar.
void writeCountAndBar(ReportWriter& writer, const StatsConfig& config, float count,
                      std::string_view closing, int barColumn, const std::string& barText) {
  // Colour entry 5 paints the brackets, 6 the count and 7 the bar, so entry 5 is sent again after
  // the count.
  constexpr int ch = kBulletinChannel;
  writer.printText(ch, config.colourCodes[5]);
  writer.printText(ch, "(");
  writer.printText(ch, config.colourCodes[6]);
  writer.printText(ch, countText(count));
  writer.printText(ch, config.colourCodes[5]);
  writer.printText(ch, closing);
  writer.tabTo(ch, barColumn);
  writer.printText(ch, config.colourCodes[7]);
  writer.printText(ch, barText);
}

// Opens a bulletin on channel 2 and, once it is open, says so on the console.
void openBulletin(Console& console, ReportWriter& writer, const std::string& name,
                  std::string_view announcement, std::string& currentFileName) {
  // A failed open leaves by exception; the name is then already set for whoever reports it, and
  // the console has announced nothing.
  currentFileName = name;
  writer.openForOutput(name, kBulletinChannel);
  console.setColour(11, 0);
  console.printText(announcement);
  console.printText(name);
  console.endLine();
}

void writeHourLine(ReportWriter& writer, const StatsConfig& config, const LogState& state,
                   int hour) {
  constexpr int ch = kBulletinChannel;
  const bool midnight = hour == 0;
  // The count for midnight is kept in slot 24, though the line shows 00.
  const float count = CheckedIndex(state.hours, midnight ? 24 : hour);
  const std::string label = hourLabel(hour);
  writer.tabTo(ch, 15);
  writer.printText(ch, config.colourCodes[4]);
  writer.printText(ch, label);
  writer.printText(ch, ":00-");
  writer.printText(ch, label);
  writer.printText(ch, ":59 ");
  writeCountAndBar(writer, config, count, midnight ? ")" : ") ", 47,
                   bar(count, state.topHourCount, kTimeBarBlocks));
  writer.endRequest(ch);
}

}  // namespace

bool writeTimeBulletin(Console& console, ReportWriter& writer, const StatsConfig& config,
                       const LogState& state, const BulletinHeader& header,
                       std::string& currentFileName) {
  // Any value but -1 returns here, ahead of the open, so the bulletin file stays as it is.
  if (state.dataFound != -1) {
    console.endLine();
    console.setColour(13, 0);
    // Character 7 sounds the terminal's bell.
    console.printText(CharText(7));
    console.printText("Critical Error: No Data Found to Process...Aborting");
    console.endLine();
    return false;
  }
  console.endLine();
  openBulletin(console, writer, config.timeBulletinFile,
               "Creating Time Usage Bulletin: ", currentFileName);
  writeTimeBulletinLines(writer, config, state, header);
  return true;
}

void writeTimeBulletinLines(ReportWriter& writer, const StatsConfig& config, const LogState& state,
                            const BulletinHeader& header) {
  writeBulletinHeader(writer, kBulletinChannel, header, kTimeTitle);
  // Each hour line is left open; the next line's tab to column 15 ends it.
  writeHourLine(writer, config, state, 0);
  for (int hour = 1; hour <= 23; ++hour) writeHourLine(writer, config, state, hour);
  // The first line end closes the line left open by hour 23, the second adds an empty one.
  writer.endLine(kBulletinChannel);
  writer.endLine(kBulletinChannel);
  writer.closeChannel(kBulletinChannel);
}

// Does not look at dataFound: a caller must go by the result of writeTimeBulletin first.
void writeDoorBulletin(Console& console, ReportWriter& writer, const StatsConfig& config,
                       const LogState& state, const BulletinHeader& header,
                       std::string& currentFileName) {
  openBulletin(console, writer, config.doorBulletinFile,
               "Creating Door Usage Bulletin: ", currentFileName);
  writeDoorBulletinLines(writer, config, state, header);
}

void writeDoorBulletinLines(ReportWriter& writer, const StatsConfig& config, const LogState& state,
                            const BulletinHeader& header) {
  constexpr int ch = kBulletinChannel;
  writeBulletinHeader(writer, ch, header, kDoorTitle);
  // Doors sit in slots 1 to doorCount, so a count of 0 prints none. The counter is a single like
  // doorCount and is rounded back after each step.
  for (float k = 1; k <= config.doorCount; k = ToSingle(static_cast<long double>(k) + 1)) {
    const DoorRecord& door = CheckedIndex(config.doorTable, k);
    const float count = door.usageCount;
    writer.printText(ch, config.colourCodes[4]);
    writer.printText(ch, LeftPart(door.displayName, 25));
    writer.tabTo(ch, 26);
    writeCountAndBar(writer, config, count, ")", 45,
                     bar(count, state.topDoorCount, kDoorBarBlocks));
    writer.endLine(ch);
  }
  // The rule carries its own colour code and is printed above and below the most popular door.
  const std::string rule = Concat("|12", RepeatChar(77, 196));
  const std::string popular =
      Concat(Concat("|14The Most Popular Online Door Program is: ", "|13"), state.topDoorName);
  writer.endLine(ch);
  writer.printText(ch, rule);
  writer.endLine(ch);
  writer.tabTo(ch, centreColumn(TextLength(popular)));
  writer.printText(ch, popular);
  writer.endLine(ch);
  writer.printText(ch, rule);
  writer.endLine(ch);
  writer.endLine(ch);
  writer.closeChannel(ch);
}

}  // namespace kestramo
