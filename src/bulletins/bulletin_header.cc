/*
 * Builds the centred block that opens both bulletins and turns counts into bars and count texts.
 * Preparing and writing are two steps: the first copies texts and colour codes out of the
 * configuration and fixes the columns, the second prints from that copy and centres just the
 * title, which differs between the bulletins.
 */
#include "bulletins/bulletin_header.h"

#include "text/numbers.h"
#include "text/text_ops.h"

namespace kestramo {

std::int16_t centreColumn(long double length) { return RoundToInt(40 - length / 2); }

std::int16_t barLength(float drawnValue, float scale, int fullBar) {
  // Two singles multiply exactly in the working precision; only the floor
  // rounds, so 43/3 drawn 3 times gives 42 blocks, not 43.
  const long double blocks = FloorOf(static_cast<long double>(drawnValue) * scale);
  return RoundToInt(blocks > fullBar ? fullBar : blocks);
}

std::int16_t barBlocks(float count, float topCount, int fullBar) {
  // Leaves before the division, so a log without counts, where topCount may be 0 too, never
  // divides by it.
  if (!(count > 0)) return 0;
  const float scale = ToSingle(static_cast<long double>(fullBar) / topCount);
  // With count 1 and topCount 1 the scale is 32, the drawn value 2 gives 64, and barLength cuts
  // that to 32.
  return barLength(count == 1 ? 2 : count, scale, fullBar);
}

std::string countText(float count) {
  if (count == 0) return "None";
  return MiddlePart(NumberText(count), 2, 32767);
}

BulletinHeader prepareBulletinHeader(const StatsConfig& config, float dayCount,
                                     const CalendarDate& today) {
  BulletinHeader header;
  header.headerLine1 = config.headerLine1;
  header.headerLine2 = config.headerLine2;
  header.colourCode1 = config.colourCodes[1];
  header.colourCode2 = config.colourCodes[2];
  header.colourCode3 = config.colourCodes[3];
  // No blank follows Last because the number text brings its own in the sign position: 3.5 gives
  // Last 3.5 Days.
  header.periodLine =
      Concat(Concat(Concat("Last", NumberText(dayCount)), " Days as of "), DateText(today));
  header.creditLine = kCreditLine;
  header.headerLine1Column = centreColumn(TextLength(header.headerLine1));
  header.headerLine2Column = centreColumn(TextLength(header.headerLine2));
  header.periodLineColumn = centreColumn(TextLength(header.periodLine));
  header.creditLineColumn = centreColumn(TextLength(header.creditLine));
  return header;
}

void writeBulletinHeader(ReportWriter& writer, int channel, const BulletinHeader& header,
                         std::string_view title) {
  // The columns were measured without the colour code, which takes no place on the caller's
  // screen.
  auto line = [&](std::int16_t column, std::string_view code, std::string_view text) {
    writer.tabTo(channel, column);
    writer.printText(channel, code);
    writer.printText(channel, text);
    writer.endLine(channel);
  };
  line(centreColumn(TextLength(title)), "|14", title);
  line(header.headerLine1Column, header.colourCode1, header.headerLine1);
  line(header.headerLine2Column, header.colourCode2, header.headerLine2);
  line(header.periodLineColumn, header.colourCode3, header.periodLine);
  line(header.creditLineColumn, "|12", header.creditLine);
  writer.endLine(channel);
}

}  // namespace kestramo
