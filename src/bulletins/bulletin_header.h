// The block of five centred lines and an empty line that opens both
// bulletins, and the centring and bar rules the two bulletins share.
#ifndef KESTRAMO_BULLETINS_BULLETIN_HEADER_H_
#define KESTRAMO_BULLETINS_BULLETIN_HEADER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "config/stats_config.h"
#include "io/report_writer.h"

namespace kestramo {

inline constexpr char kTimeTitle[] = "Door Execution Time Statistics for";
inline constexpr char kDoorTitle[] = "Door Usage Statistics for";
inline constexpr char kCreditLine[] = "Created by KESTRAMO v1.0";
inline constexpr int kBulletinChannel = 2;

struct BulletinHeader {
  std::string headerLine1;
  std::string headerLine2;
  std::string periodLine;
  std::string creditLine;
  std::string colourCode1;
  std::string colourCode2;
  std::string colourCode3;
  std::int16_t headerLine1Column = 0;
  std::int16_t headerLine2Column = 0;
  std::int16_t periodLineColumn = 0;
  std::int16_t creditLineColumn = 0;
};

// Taken when the configuration's colour entries have been read: the date
// in both bulletins is the date of that moment.
BulletinHeader prepareBulletinHeader(const StatsConfig& config, float dayCount,
                                     const CalendarDate& today);

// RoundToInt(40 - length / 2): 0 and negative columns start at column 1.
std::int16_t centreColumn(long double length);

// The full bars: the hour lines of the time bulletin and the door lines.
inline constexpr int kTimeBarBlocks = 32;
inline constexpr int kDoorBarBlocks = 43;

// floor(drawn value x scale), the product taken exactly, and never longer
// than fullBar: the bar of the largest count fills its column and no line
// wraps on the caller's 80-column screen.
std::int16_t barLength(float drawnValue, float scale, int fullBar);

// The blocks of a line's bar: none for a count of 0; a count of 1 draws like
// 2 so a single launch shows; the scale is fullBar / topCount in single.
std::int16_t barBlocks(float count, float topCount, int fullBar);

// The count in a bulletin line: its number text without the sign, or None.
std::string countText(float count);

void writeBulletinHeader(ReportWriter& writer, int channel, const BulletinHeader& header,
                         std::string_view title);

}  // namespace kestramo

#endif  // KESTRAMO_BULLETINS_BULLETIN_HEADER_H_
