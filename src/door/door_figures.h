// What the door's screens show, read from the store once: the six
// bulletins as kestramo-history writes them, and each door's launches over
// the year in the forms its own page draws.
#ifndef KESTRAMO_DOOR_DOOR_FIGURES_H_
#define KESTRAMO_DOOR_DOOR_FIGURES_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/stats_config.h"
#include "door/door_session.h"
#include "history/history_store.h"

namespace kestramo {

// The periods a caller chooses from, each ending on the newest recorded day.
inline constexpr std::array<int, 3> kDoorPeriodDays = {7, 30, 365};
inline constexpr int kDoorMonths = 12;

struct DoorUse {
  std::string name;     // code page 437
  bool listed = false;  // in KESTRAMO.DAT; else only in the store's year
  // Over kDoorPeriodDays.
  std::array<std::int64_t, kDoorPeriodDays.size()> launches{};
  // The last twelve calendar months, the newest day's month last.
  std::array<std::int64_t, kDoorMonths> months{};
  // Over the year (365 days), Sunday first.
  std::array<std::int64_t, 7> weekdays{};
  // The store keeps the hours of the board, not of each door: these are
  // the board's launches by hour summed over the days of the year on which
  // this door was opened. Index 0 is the hour from midnight.
  std::array<std::int64_t, 24> hours{};
  std::int64_t daysOpened = 0;
};

struct DoorFigures {
  // YYYY-MM-DD; empty when the store holds no day yet.
  std::string newest;
  std::string oldest;
  // Bytes as `kestramo-history --door-bulletin` and `--time-bulletin`
  // write them over kDoorPeriodDays; empty when no day is recorded.
  std::array<std::string, kDoorPeriodDays.size()> doorBulletins;
  std::array<std::string, kDoorPeriodDays.size()> timeBulletins;
  // The doors of KESTRAMO.DAT in its order, then the programs the year's
  // days name that it no longer lists, by name.
  std::vector<DoorUse> doors;
  // Year and month (1 to 12) of each entry of DoorUse::months.
  std::array<std::array<int, 2>, kDoorMonths> months{};
};

// A name the store keeps in UTF-8, in code page 437 for the caller's
// screen: a character the code page lacks becomes '?'.
std::string cp437OfUtf8(std::string_view utf8);

}  // namespace kestramo

#endif  // KESTRAMO_DOOR_DOOR_FIGURES_H_
