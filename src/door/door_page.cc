/*
 * Turns one door's figures into a vector of finished rows, indexed by screen row. The titles come
 * first, then month bars on the left beside weekday bars on the right, then columns for the hours
 * with their labels beneath. barLength scales the bars and the hour columns against the largest
 * count of their own group, so lengths compare within a group and not between groups. The bottom
 * row is left empty for the caller to fill.
 */
#include "door/door_page.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "text/text_ops.h"

namespace kestramo {

namespace {

constexpr unsigned char kFullBlock = 219;
constexpr unsigned char kLowerHalfBlock = 220;
constexpr int kBarBlocks = 24;
constexpr std::array<const char*, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<const char*, 7> kWeekdayNames = {"Sun", "Mon", "Tue", "Wed",
                                                      "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 7> kWeekdayWords = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                      "Thursday", "Friday", "Saturday"};

// Blocks of a horizontal bar: none for none, at least one for any.
int barLength(std::int64_t count, std::int64_t top, int full) {
  // Returning here for a zero top also keeps the division below from dividing by zero. Adding half
  // of top rounds to the nearest block: 3 of 7 over 24 blocks gives (72 + 3) / 7 = 10. A count of
  // 1 against 100 gives 74 / 100 = 0, which the clamp lifts to 1.
  if (count <= 0 || top <= 0) return 0;
  return static_cast<int>(std::clamp<std::int64_t>((count * full + top / 2) / top, 1, full));
}

template <std::size_t N>
std::int64_t largest(const std::array<std::int64_t, N>& counts) {
  return *std::max_element(counts.begin(), counts.end());
}

void bar(DoorRow& row, const Palette& palette, std::int64_t count, std::int64_t top) {
  const int blocks = barLength(count, top, kBarBlocks);
  row.colour(palette[7])
      .text(std::string(static_cast<std::size_t>(blocks), static_cast<char>(kFullBlock)));
  row.text(" ").colour(palette[6]).text(std::to_string(count));
}

}  // namespace

Rows doorPageRows(const Painter& painter, const Palette& palette, const DoorFigures& figures,
                  int door) {
  Rows rows(static_cast<std::size_t>(painter.rows()));
  const DoorUse& use = figures.doors[static_cast<std::size_t>(door)];
  // door must be a valid index even with nothing recorded, since the name is still shown.
  const bool nothingYet = figures.newest.empty();
  rows[0] = centred(painter, 0, palette[1],
                    LeftPart(use.name, 56) + (use.listed ? "" : " (no longer listed)"));
  rows[1] = centred(painter, 1, palette[3],
                    nothingYet ? std::string(kNothingRecorded)
                               : "Launches: 7 days " + std::to_string(use.launches[0]) +
                                     ", 30 days " + std::to_string(use.launches[1]) +
                                     ", 365 days " + std::to_string(use.launches[2]) +
                                     "; opened on " + std::to_string(use.daysOpened) + " days");
  if (nothingYet) return rows;
  constexpr int kRight = 43;
  {
    DoorRow row = painter.row(3);
    row.colour(palette[2]).text("Launches by month").padTo(kRight);
    row.text("Launches by weekday, last 365 days");
    rows[3] = row.take();
  }
  const std::int64_t topMonth = largest(use.months);
  const std::int64_t topWeekday = largest(use.weekdays);
  for (int m = 0; m < kDoorMonths; ++m) {
    DoorRow row = painter.row(4 + m);
    const auto [year, month] = figures.months[static_cast<std::size_t>(m)];
    row.colour(palette[4])
        .text(std::string(kMonthNames[static_cast<std::size_t>(month - 1)]) + " " +
              std::to_string(year) + " ");
    bar(row, palette, use.months[static_cast<std::size_t>(m)], topMonth);
    if (m < 7) {
      row.padTo(kRight);
      row.colour(palette[4]).text(std::string(kWeekdayNames[static_cast<std::size_t>(m)]) + " ");
      bar(row, palette, use.weekdays[static_cast<std::size_t>(m)], topWeekday);
    } else if (m == 8 && topWeekday > 0) {
      const auto busiest = std::max_element(use.weekdays.begin(), use.weekdays.end());
      row.padTo(kRight).colour(palette[4]).text("Busiest: ");
      row.colour(palette[6])
          .text(kWeekdayWords[static_cast<std::size_t>(busiest - use.weekdays.begin())]);
    }
    rows[static_cast<std::size_t>(4 + m)] = row.take();
  }
  // Twenty rows are spoken for: 18 above the columns, the hour labels and the key line. That
  // leaves 4 rows on a 24-row screen and 5 on one of 25.
  const int height = painter.rows() - 20;
  {
    DoorRow row = painter.row(17);
    row.colour(palette[2]).text("Board's busy hours on the days it was opened, the last 365 days");
    rows[17] = row.take();
  }
  const std::int64_t topHour = largest(use.hours);
  for (int level = 0; level < height; ++level) {
    // Half blocks: two steps a row.
    const int below = 2 * (height - 1 - level);
    DoorRow row = painter.row(18 + level);
    row.padTo(4).colour(palette[7]);
    for (std::size_t hour = 0; hour < use.hours.size(); ++hour) {
      const int steps = barLength(use.hours[hour], topHour, 2 * height);
      // With 4 rows a column has 8 steps. At 5 steps the bottom two rows (below is 0 and 2) are
      // full, the next (below is 4) gets the half block and the top row stays blank.
      const char cell = steps >= below + 2   ? static_cast<char>(kFullBlock)
                        : steps == below + 1 ? static_cast<char>(kLowerHalfBlock)
                                             : ' ';
      row.text(std::string(2, cell)).text(" ");
    }
    rows[static_cast<std::size_t>(18 + level)] = row.take();
  }
  {
    DoorRow row = painter.row(18 + height);
    row.padTo(4).colour(palette[4]);
    for (int hour = 0; hour < 24; ++hour) {
      row.text(std::string(hour < 10 ? "0" : "") + std::to_string(hour) + " ");
    }
    rows[static_cast<std::size_t>(18 + height)] = row.take();
  }
  return rows;
}

}  // namespace kestramo
