/*
 * Turns a history store and the door configuration into the figures the door's screens draw. Each
 * period's bulletins are written by the ordinary bulletin writers into strings through an
 * in-memory file system. The recorded days are then read in one pass, and each day's launches are
 * matched by program key to the configured doors, or to a side table for programs the
 * configuration does not list. Doors are entered before the store is asked for its newest day, so
 * an empty store still yields the full list with zero counts.
 */
#include "door/door_figures.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <utility>

#include "bulletins/bulletin_header.h"
#include "bulletins/bulletins.h"
#include "history/history_bulletins.h"
#include "io/report_writer.h"
#include "text/cp437.h"
#include "text/failure.h"
#include "text/numbers.h"

namespace kestramo {

namespace {

// The bulletin writers write to a report channel; here the channel's file
// is a string, so the door has the very bytes kestramo-history puts in a
// file without writing anything anywhere.
class BulletinText final : public OutputFile {
 public:
  explicit BulletinText(std::string& target) : OutputFile("bulletin"), target_(target) {}
  Status write(const char* bytes, std::size_t size) override {
    written_.append(bytes, size);
    return Status();
  }
  // The target changes only here, so output that is discarded leaves the string as it was.
  Status commit() override {
    target_ = std::move(written_);
    return Status();
  }
  void discard() override { written_.clear(); }
  bool isDevice() const override { return false; }

 private:
  std::string& target_;
  std::string written_;
};

// Whatever path is opened, the output goes to the one target, which is held by reference and must
// outlive this object. Inputs are refused as not found.
class BulletinTexts final : public FileSystem {
 public:
  explicit BulletinTexts(std::string& target) : target_(target) {}
  HostPath workingDirectory() override { return {}; }
  Status openInput(const HostPath&, std::unique_ptr<InputFile>&) override {
    return Status(kFileNotFound, "", "");
  }
  Status openOutput(const HostPath&, std::unique_ptr<OutputFile>& file) override {
    file = std::make_unique<BulletinText>(target_);
    return Status();
  }

 private:
  std::string& target_;
};

struct BulletinPair {
  std::string door;
  std::string time;
};

// The two bulletins of `kestramo-history --days days`: its counts, its
// header and its writers.
BulletinPair bulletinsOver(const HistoryStore& store, StatsConfig& config,
                           const std::string& newest, int days) {
  const HistoryPeriod period{store.periodStart(newest, days), newest};
  const LogState state = historyCounts(store, period, config);
  const BulletinHeader header =
      prepareBulletinHeader(config, static_cast<float>(days), calendarDateOf(newest));
  BulletinPair pair;
  // One pass for each bulletin, with a file system and writer of its own, so the two texts cannot
  // mix. Both come from the same counts and header.
  for (std::string* text : {&pair.time, &pair.door}) {
    BulletinTexts files(*text);
    ReportWriter writer(files);
    writer.openHostOutput(HostPath{"BULLETIN"}, kBulletinChannel);
    if (text == &pair.time) {
      writeTimeBulletinLines(writer, config, state, header);
    } else {
      writeDoorBulletinLines(writer, config, state, header);
    }
  }
  return pair;
}

// 0 for Sunday.
int weekdayOf(const CalendarDate& date) {
  const std::chrono::year_month_day day{std::chrono::year{date.year},
                                        std::chrono::month{static_cast<unsigned>(date.month)},
                                        std::chrono::day{static_cast<unsigned>(date.day)}};
  return static_cast<int>(std::chrono::weekday{std::chrono::sys_days{day}}.c_encoding());
}

// Months on one running count, so that steps across a new year are plain arithmetic: 2026-03 is
// 24314, and eleven less is 24303, which is 2025-04.
int monthNumber(const CalendarDate& date) { return date.year * 12 + (date.month - 1); }

// Undoes monthNumber. The zero padding matters, as the result is compared as text with YYYY-MM-DD
// dates.
std::string firstOfMonth(int number) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-01", number / 12, number % 12 + 1);
  return text;
}

// What one day adds to a door.
void addDay(DoorUse& door, std::int64_t launches, const RecordedDay& day,
            const std::array<std::string, kDoorPeriodDays.size()>& starts, int month) {
  // Dates in this form sort as text. The periods all end on the newest day, so a day of the last
  // week counts in all three.
  for (std::size_t p = 0; p < starts.size(); ++p) {
    if (day.date >= starts[p]) door.launches[p] += launches;
  }
  // The month is tested apart from the year, because neither range contains the other. With
  // 2026-03-15 as newest day, the year starts on 2025-03-16: that day has month -1 and counts in
  // the year but in no bar.
  if (month >= 0 && month < kDoorMonths) door.months[static_cast<std::size_t>(month)] += launches;
  if (day.date < starts.back()) return;
  door.weekdays[static_cast<std::size_t>(weekdayOf(calendarDateOf(day.date)))] += launches;
  // A row of 0 launches does not make the door opened that day, so the board's hours are not added
  // to it.
  if (launches == 0) return;
  ++door.daysOpened;
  for (std::size_t hour = 0; hour < day.hours.size(); ++hour) door.hours[hour] += day.hours[hour];
}

}  // namespace

std::string cp437OfUtf8(std::string_view utf8) {
  // The inverse of cp437ToUtf8 for the upper half of the code page, built once on the first call.
  static const std::map<std::string, char> kCodes = [] {
    std::map<std::string, char> codes;
    for (int code = 128; code <= 255; ++code) {
      codes.emplace(std::string(cp437ToUtf8(static_cast<unsigned char>(code))),
                    static_cast<char>(code));
    }
    return codes;
  }();
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    // The lead byte gives the length. A stray continuation byte counts as one and becomes a single
    // '?'.
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    length = std::min(length, utf8.size() - i);
    const auto found = kCodes.find(std::string(utf8.substr(i, length)));
    out += found == kCodes.end() ? '?' : found->second;
    i += length;
  }
  return out;
}

std::shared_ptr<const DoorFigures> readDoorFigures(const HistoryStore& store, StatsConfig& config) {
  auto figures = std::make_shared<DoorFigures>();
  // Several doors may share one program, so a key holds a list. Indexes are kept because pointers
  // would not survive the growth of the vector.
  std::map<std::string, std::vector<std::size_t>> listed;  // by match key
  for (int k = 1; k <= static_cast<int>(config.doorCount); ++k) {
    const DoorRecord& record = config.doorTable[static_cast<std::size_t>(k)];
    DoorUse door;
    door.name = record.displayName;
    door.listed = true;
    listed[listedProgramKey(record.programFileName)].push_back(figures->doors.size());
    figures->doors.push_back(std::move(door));
  }
  const std::string newest = store.newestDay();
  if (newest.empty()) return figures;
  figures->newest = newest;
  figures->oldest = store.oldestDay();
  for (std::size_t p = 0; p < kDoorPeriodDays.size(); ++p) {
    BulletinPair pair = bulletinsOver(store, config, newest, kDoorPeriodDays[p]);
    figures->doorBulletins[p] = std::move(pair.door);
    figures->timeBulletins[p] = std::move(pair.time);
  }

  std::array<std::string, kDoorPeriodDays.size()> starts;
  for (std::size_t p = 0; p < starts.size(); ++p) {
    starts[p] = store.periodStart(newest, kDoorPeriodDays[p]);
  }
  const int lastMonth = monthNumber(calendarDateOf(newest));
  const int firstMonth = lastMonth - (kDoorMonths - 1);
  for (int m = 0; m < kDoorMonths; ++m) {
    figures->months[static_cast<std::size_t>(m)] = {(firstMonth + m) / 12,
                                                    (firstMonth + m) % 12 + 1};
  }
  // Starts at the earlier of the two ranges. For 2024-03-31 the year begins on 2023-04-02 but the
  // first month on 2023-04-01, so the month decides.
  const HistoryPeriod read{std::min(starts.back(), firstOfMonth(firstMonth)), newest};

  // The programs the store names that KESTRAMO.DAT does not list, with the
  // name of their newest row.
  struct Unlisted {
    DoorUse door;
    // Set by a row within the year, even one of 0 launches. A program seen only in the first
    // month's days before the year is left out.
    bool inYear = false;
  };
  std::map<std::string, Unlisted> unlisted;
  RecordedDays days(store, read);
  RecordedDay day;
  while (days.next(day)) {
    // Two spellings of one name in a day each hold the whole count, as in
    // the bulletins: the larger is the day's.
    std::map<std::string, std::pair<std::int64_t, const DoorLaunches*>> launches;
    for (const DoorLaunches& row : day.doors) {
      auto& [count, named] = launches[storedProgramKey(row.program)];
      // The null test lets in a first row of 0 launches. Rows of 5 and 5 give 5, not 10, and the
      // first of equals keeps its name.
      if (named == nullptr || row.launches > count) {
        count = row.launches;
        named = &row;
      }
    }
    const int month = monthNumber(calendarDateOf(day.date)) - firstMonth;
    for (const auto& [key, counted] : launches) {
      const auto [count, row] = counted;
      if (const auto found = listed.find(key); found != listed.end()) {
        // Each door listed with this program gets the whole count.
        for (const std::size_t index : found->second) {
          addDay(figures->doors[index], count, day, starts, month);
        }
        continue;
      }
      Unlisted& other = unlisted[key];
      other.door.name = cp437OfUtf8(row->displayName);
      other.inYear = other.inYear || day.date >= starts.back();
      addDay(other.door, count, day, starts, month);
    }
  }
  std::vector<DoorUse> others;
  for (auto& [key, other] : unlisted) {
    if (other.inYear) others.push_back(std::move(other.door));
  }
  // The map hands the programs over in key order, and the stable sort keeps that order between
  // equal names.
  std::stable_sort(others.begin(), others.end(),
                   [](const DoorUse& a, const DoorUse& b) { return a.name < b.name; });
  for (DoorUse& door : others) figures->doors.push_back(std::move(door));
  return figures;
}

}  // namespace kestramo
