#include "run/json_counts.h"

#include <cstddef>
#include <cstdint>

#include "logs/day_dates.h"
#include "text/json_writer.h"

namespace kestramo {

namespace {

using Layout = JsonWriter::Layout;

// The board's counts are whole singles: every one is printed as the whole
// number it holds. One that reached 2^24 holds 16777216 for good, as adding
// one no longer changes it; counts_exact and each day's exact say so.
std::int64_t whole(float count) { return static_cast<std::int64_t>(count); }

// The hour of the day (0 the hour from midnight) as the board's cell.
std::size_t cellOf(int hour) { return hour == 0 ? kLastCell : static_cast<std::size_t>(hour); }

bool runCountsExact(const RunCounts& run) {
  bool exact = run.state.lineCount < kExactCountLimit;
  for (const float count : run.state.hours) exact = exact && count < kExactCountLimit;
  for (int k = 1; k <= static_cast<int>(run.config.doorCount); ++k) {
    exact =
        exact && run.config.doorTable[static_cast<std::size_t>(k)].usageCount < kExactCountLimit;
  }
  return exact;
}

void writeDay(JsonWriter& json, const DayCounts& day, const DayDate& date) {
  json.beginObject();
  json.key("index").integer(day.dayIndex);
  json.key("name").boardText(day.logName);
  json.key("date").text(IsoDateText(date.date));
  if (!sameDate(date.date, date.nameDate)) json.key("name_date").text(IsoDateText(date.nameDate));
  if (date.takenBy >= 0) json.key("date_taken_by").integer(date.takenBy);
  json.key("found").boolean(day.found);
  json.key("exact").boolean(day.exact);
  json.key("lines_read").integer(day.linesRead);
  json.key("doors").beginArray();
  for (const DoorDayCount& door : day.doors) {
    json.beginObject(Layout::kInline);
    json.key("program").boardText(door.programFileName);
    json.key("launches").integer(door.launches);
    json.endObject();
  }
  json.endArray();
  json.key("hours").beginArray(Layout::kInline);
  for (const std::int64_t launches : day.hours) json.integer(launches);
  json.endArray();
  json.key("unshown").integer(day.unshown);
  json.endObject();
}

// The door the popular line names. The board keeps only its display name;
// the door with that name and the top count is it, unless two doors share
// both, when no program is given rather than a guess (the board's tie rule
// needs the order of the launches, which the counts do not keep).
void writeMostPopularDoor(JsonWriter& json, const RunCounts& run) {
  if (!(run.state.topDoorCount > 0)) {
    json.null();
    return;
  }
  const DoorRecord* named = nullptr;
  int candidates = 0;
  for (int k = 1; k <= static_cast<int>(run.config.doorCount); ++k) {
    const DoorRecord& door = run.config.doorTable[static_cast<std::size_t>(k)];
    if (door.usageCount == run.state.topDoorCount && door.displayName == run.state.topDoorName) {
      named = &door;
      ++candidates;
    }
  }
  json.beginObject(Layout::kInline);
  json.key("program");
  if (candidates == 1) {
    json.boardText(named->programFileName);
  } else {
    json.null();
  }
  json.key("display_name").boardText(run.state.topDoorName);
  json.key("launches").integer(whole(run.state.topDoorCount));
  json.endObject();
}

// The time bulletin names no hour; its longest bar is the busiest, and of
// hours with the same count the first in the bulletin (midnight first).
void writeBusiestHour(JsonWriter& json, const RunCounts& run) {
  int busiest = 0;
  for (int hour = 1; hour < 24; ++hour) {
    if (run.state.hours[cellOf(hour)] > run.state.hours[cellOf(busiest)]) busiest = hour;
  }
  const float launches = run.state.hours[cellOf(busiest)];
  if (!(launches > 0)) {
    json.null();
    return;
  }
  json.beginObject(Layout::kInline);
  json.key("hour").integer(busiest);
  json.key("launches").integer(whole(launches));
  json.endObject();
}

}  // namespace

std::string jsonCountsDocument(const RunCounts& run) {
  JsonWriter json;
  json.beginObject();
  json.key("format").text("kestramo-run");
  json.key("version").integer(kJsonCountsVersion);
  json.key("date").text(IsoDateText(run.runDate));
  json.key("title_lines").beginArray(Layout::kInline);
  json.boardText(run.config.headerLine1);
  json.boardText(run.config.headerLine2);
  json.endArray();
  json.key("day_count").number(run.dayCount);
  json.key("period").boardText(run.header.periodLine);
  json.key("counts_exact").boolean(runCountsExact(run));
  json.key("lines_read").integer(whole(run.state.lineCount));
  json.key("day_logs").beginArray();
  const std::vector<DayDate> dates = dayDates(run.days, run.runDate);
  for (std::size_t i = 0; i < run.days.size(); ++i) writeDay(json, run.days[i], dates[i]);
  json.endArray();
  json.key("doors").beginArray();
  for (int k = 1; k <= static_cast<int>(run.config.doorCount); ++k) {
    const DoorRecord& door = run.config.doorTable[static_cast<std::size_t>(k)];
    json.beginObject(Layout::kInline);
    json.key("program").boardText(door.programFileName);
    json.key("display_name").boardText(door.displayName);
    json.key("launches").integer(whole(door.usageCount));
    json.endObject();
  }
  json.endArray();
  json.key("hours").beginArray(Layout::kInline);
  for (int hour = 0; hour < 24; ++hour) json.integer(whole(run.state.hours[cellOf(hour)]));
  json.endArray();
  json.key("unshown").integer(whole(run.state.hours[0]));
  json.key("most_popular_door");
  writeMostPopularDoor(json, run);
  json.key("busiest_hour");
  writeBusiestHour(json, run);
  json.endObject();
  return json.finish();
}

}  // namespace kestramo
