// The block of five centred lines and an empty line that opens both
// bulletins, and the centring and bar rules the two bulletins share.
#ifndef KESTRAMO_BULLETINS_BULLETIN_HEADER_H_
#define KESTRAMO_BULLETINS_BULLETIN_HEADER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "config/configuration.h"
#include "io/report_writer.h"

namespace kestramo {

inline constexpr char kTimeTitle[] = "Door Execution Time Statistics for";
inline constexpr char kDoorTitle[] = "Door Usage Statistics for";
inline constexpr char kCreditLine[] = "Created by KESTRAMO v1.0 for Linux";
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

// floor(drawn value x scale), the product taken exactly.
std::int16_t barLength(float drawnValue, float scale);

// The count in a bulletin line: its number text without the sign, or None.
std::string countText(float count);

void writeBulletinHeader(ReportWriter& writer, int channel, const BulletinHeader& header,
                         std::string_view title);

}  // namespace kestramo

#endif  // KESTRAMO_BULLETINS_BULLETIN_HEADER_H_
