/*
 * Builds the door history as one HTML document in a string, querying the store as it goes.
 * historyPage first derives the first day of each period from the newest day, then reads the doors
 * into rows once and gives the same rows to the table and to the idle list. The day chart and the
 * weekday map each run their own query and return a sentence followed by finished SVG. The helpers
 * share nothing but the store, the periods and the newest day passed to them. The class names they
 * write must match the rules in styleSheet, where all colours are set.
 */
#include "history/history_page.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/pc_palette.h"
#include "text/html_text.h"

namespace kestramo {

namespace {

// Lengths in days with both ends included, so 90 days are the offsets 0 to 89. kChartDays also
// sets the width of the chart. The headings and captions spell 90, 30 and 365 out as text and have
// to change along with these.
constexpr int kChartDays = 90;
constexpr int kTrendDays = 30;
constexpr int kYearDays = 365;

// Colours by their number on the board, so the page reads like the
// bulletins: yellow titles, red bars, grey text on black.
std::string colour(int pc) { return kPcColourRgb[pc]; }

// The class names are a contract with the markup: n, up, down and level for the table cells, name
// for door names, bar, axis and label for the drawings, and m0 to m5 for the steps weekdayMap
// computes. A step without a rule here would be drawn in SVG's default black fill.
std::string styleSheet() {
  return "body{margin:0 auto;padding:16px;max-width:960px;background:" + colour(0) +
         ";color:" + colour(7) +
         ";font-family:\"DejaVu Sans\",\"Liberation Sans\",Arial,sans-serif;font-size:16px}\n"
         "h1,h2{color:" +
         colour(14) +
         ";font-weight:normal}\n"
         "h1{font-size:24px}h2{font-size:19px;margin-top:32px}\n"
         "svg{display:block;width:100%;height:auto}\n"
         "table{width:100%;border-collapse:collapse}\n"
         "th,td{padding:4px 6px;border-bottom:1px solid " +
         colour(8) +
         ";text-align:left;overflow-wrap:anywhere}\n"
         "th{color:" +
         colour(11) +
         ";font-weight:normal}\n"
         ".n{text-align:right;white-space:nowrap}\n"
         ".name{color:" +
         colour(9) +
         "}\n"
         ".up{color:" +
         colour(10) + "}.down{color:" + colour(12) + "}.level{color:" + colour(7) +
         "}\n"
         ".bar{fill:" +
         colour(12) + "}.axis{stroke:" + colour(8) + "}.label{fill:" + colour(7) +
         ";font-size:14px}\n"
         ".m0{fill:#111111}.m1{fill:" +
         colour(1) + "}.m2{fill:" + colour(3) + "}.m3{fill:" + colour(2) +
         "}.m4{fill:" + colour(14) + "}.m5{fill:" + colour(12) + "}\n";
}

// Takes 64 bits so that launch counts and the int coordinates of the drawings go through one
// formatter.
std::string number(std::int64_t value) { return std::to_string(value); }

// Each period ends on the newest day except before, which stops on the day before month begins.
// The dates are YYYY-MM-DD text, whose alphabetical order is also date order, so SQL compares them
// as they are.
struct Periods {
  std::string year;    // first day of the last 365 days
  std::string month;   // of the last 30
  std::string before;  // of the 30 days before those
  std::string week;    // of the last 7
  std::string chart;   // of the last 90
};

// Filled by position, and all five members are strings, so reordering Periods would still compile
// and silently swap the periods. With newest 2026-03-31, month begins on 2026-03-02 and before on
// 2026-01-31: 60 days counted back, of which the later 30 belong to month.
Periods periodsOf(const HistoryStore& db, const std::string& newest) {
  return Periods{db.periodStart(newest, kYearDays), db.periodStart(newest, kTrendDays),
                 db.periodStart(newest, 2 * kTrendDays), db.periodStart(newest, 7),
                 db.periodStart(newest, kChartDays)};
}

// Launches of every recorded day of the last 90, as bars on a day axis; a
// day that was not recorded is a gap, not a zero.
std::string dailyChart(const HistoryStore& db, const Periods& periods, const std::string& newest) {
  // The day table drives the query, so a recorded day without door rows still comes back, its
  // missing sum turned into 0 by coalesce. The second column is the distance from the chart's
  // first day, a whole number because both dates stand for midnight.
  StoreQuery days(db,
                  "SELECT d.date, CAST(julianday(d.date) - julianday(?1) AS INTEGER), "
                  "coalesce((SELECT sum(launches) FROM door_day WHERE date = d.date), 0) "
                  "FROM day d WHERE d.date BETWEEN ?1 AND ?2 ORDER BY d.date");
  days.bind(1, periods.chart).bind(2, newest);
  struct Bar {
    std::string date;
    std::int64_t offset;
    std::int64_t launches;
  };
  // Collected before anything is drawn, because every height is scaled against the busiest day and
  // that is known only after the last row.
  std::vector<Bar> bars;
  std::int64_t top = 0;
  std::int64_t total = 0;
  while (days.next()) {
    bars.push_back({std::string(days.text(0)), days.integer(1), days.integer(2)});
    top = std::max(top, bars.back().launches);
    total += bars.back().launches;
  }
  // Layout in viewBox units: a left margin of 56 for the scale, ten units a day and the base line
  // at y 216. The drawing is 56 + 90 * 10 + 8 = 964 wide and 16 + 200 + 40 = 256 high, the last 40
  // holding the two dates below the axis.
  constexpr int kLeft = 56;
  constexpr int kSlot = 10;
  constexpr int kTop = 16;
  constexpr int kHeight = 200;
  const int width = kLeft + kChartDays * kSlot + 8;
  std::string svg = "<svg class=\"chart\" viewBox=\"0 0 " + number(width) + " " +
                    number(kTop + kHeight + 40) +
                    "\" role=\"img\" aria-label=\"Launches per day\">\n";
  svg += "<line class=\"axis\" x1=\"" + number(kLeft - 4) + "\" y1=\"" + number(kTop + kHeight) +
         "\" x2=\"" + number(width) + "\" y2=\"" + number(kTop + kHeight) + "\"/>\n";
  svg += "<text class=\"label\" x=\"" + number(kLeft - 8) + "\" y=\"" + number(kTop + 5) +
         "\" text-anchor=\"end\">" + number(top) + "</text>\n";
  svg += "<text class=\"label\" x=\"" + number(kLeft - 8) + "\" y=\"" + number(kTop + kHeight + 5) +
         "\" text-anchor=\"end\">0</text>\n";
  for (const Bar& bar : bars) {
    // This also guards the division below: a bar that gets past it has at least 1 launch, so top
    // is at least 1. An offset outside 0 to 89 would be drawn outside the plot.
    if (bar.launches <= 0 || bar.offset < 0 || bar.offset >= kChartDays) continue;
    // Adding half of top rounds to the nearest unit: with a top of 7, 2 launches give (400 + 3) /
    // 7 = 57. The minimum of 1 keeps a quiet day visible: 1 launch against a top of 1000 gives
    // (200 + 500) / 1000 = 0 and is drawn 1 high.
    const std::int64_t height = std::max<std::int64_t>(1, (bar.launches * kHeight + top / 2) / top);
    // SVG's y grows downwards, so a bar starts at the base line less its own height. Offset 3 puts
    // x at 56 + 30 + 1 = 87, and a width of 8 in a slot of 10 leaves two units between neighbours.
    svg += "<rect class=\"bar\" x=\"" + number(kLeft + bar.offset * kSlot + 1) + "\" y=\"" +
           number(kTop + kHeight - height) + "\" width=\"" + number(kSlot - 2) + "\" height=\"" +
           number(height) + "\"><title>" + bar.date + ": " + number(bar.launches) +
           "</title></rect>\n";
  }
  svg += "<text class=\"label\" x=\"" + number(kLeft) + "\" y=\"" + number(kTop + kHeight + 28) +
         "\">" + periods.chart + "</text>\n";
  svg += "<text class=\"label\" x=\"" + number(width) + "\" y=\"" + number(kTop + kHeight + 28) +
         "\" text-anchor=\"end\">" + newest + "</text>\n";
  svg += "</svg>\n";
  // bars also holds the days without launches, so this counts recorded days and not the bars
  // drawn.
  return "<p>" + number(total) + " launches on " + number(static_cast<std::int64_t>(bars.size())) +
         " recorded days from " + periods.chart + " to " + newest + ".</p>\n" + svg;
}

// One door's figures, merged from three queries by program file name. week is part of month and
// month part of year; before shares no day with month.
struct DoorRow {
  std::string program;
  std::string displayName;
  std::int64_t week = 0;
  std::int64_t month = 0;
  std::int64_t year = 0;
  std::int64_t before = 0;       // the 30 days before the last 30
  bool listedThisMonth = false;  // a row in the last 30 days: configured then
  std::string lastOpened;        // empty: never in the whole history
};

std::vector<DoorRow> doorRows(const HistoryStore& db, const Periods& periods,
                              const std::string& newest) {
  // The name a door had on its newest row within the year.
  StoreQuery names(db,
                   "SELECT program, display_name, max(date) FROM door_day "
                   "WHERE date BETWEEN ?1 AND ?2 GROUP BY program");
  // SQLite takes the bare display_name from the row that supplied max(date), which is how a
  // renamed door gets its latest name. This holds for a single min or max in the query; a second
  // one would leave the source row unclear.
  names.bind(1, periods.year).bind(2, newest);
  std::map<std::string, DoorRow> doors;
  while (names.next()) {
    DoorRow& row = doors[std::string(names.text(0))];
    row.program = names.text(0);
    row.displayName = names.text(1);
  }
  // One pass over the year yields all the periods. The CASE conditions need no upper limit because
  // WHERE stops at newest, and before is cut off at ?4 so that no launch counts in both halves of
  // the trend. A comparison is 0 or 1 in SQLite, so max(date >= ?4) tells whether the door has a
  // row in the last 30 days, even one with 0 launches.
  StoreQuery sums(db,
                  "SELECT program, "
                  "sum(CASE WHEN date >= ?3 THEN launches ELSE 0 END), "
                  "sum(CASE WHEN date >= ?4 THEN launches ELSE 0 END), "
                  "sum(launches), "
                  "sum(CASE WHEN date >= ?5 AND date < ?4 THEN launches ELSE 0 END), "
                  "max(date >= ?4) "
                  "FROM door_day WHERE date BETWEEN ?1 AND ?2 GROUP BY program");
  sums.bind(1, periods.year).bind(2, newest).bind(3, periods.week).bind(4, periods.month);
  sums.bind(5, periods.before);
  while (sums.next()) {
    DoorRow& row = doors[std::string(sums.text(0))];
    row.week = sums.integer(1);
    row.month = sums.integer(2);
    row.year = sums.integer(3);
    row.before = sums.integer(4);
    row.listedThisMonth = sums.integer(5) != 0;
  }
  // Has no lower limit, so a door idle for more than a year can still show when it was last
  // opened.
  StoreQuery opened(db,
                    "SELECT program, max(date) FROM door_day WHERE launches > 0 AND date <= ?1 "
                    "GROUP BY program");
  opened.bind(1, newest);
  while (opened.next()) {
    // Doors without a row within the year turn up here too; find passes over them, where
    // operator[] would add a nameless row to the table.
    const auto found = doors.find(std::string(opened.text(0)));
    if (found != doors.end()) found->second.lastOpened = opened.text(1);
  }
  std::vector<DoorRow> rows;
  for (auto& [program, row] : doors) rows.push_back(std::move(row));
  // The busiest of the last 30 days first; ties keep the order of the
  // program file names, so the page never depends on how rows were read.
  std::stable_sort(rows.begin(), rows.end(), [](const DoorRow& a, const DoorRow& b) {
    if (a.month != b.month) return a.month > b.month;
    return a.year > b.year;
  });
  return rows;
}

std::string trendCell(const DoorRow& row) {
  // The negative change is negated before printing because its minus is already in the text: 12
  // launches after 20 give -8, shown as a down arrow and -8.
  const std::int64_t change = row.month - row.before;
  if (change > 0) return "<td class=\"n up\">\u25b2 +" + number(change) + "</td>";
  if (change < 0) return "<td class=\"n down\">\u25bc -" + number(-change) + "</td>";
  return "<td class=\"n level\">= 0</td>";
}

std::string doorTable(const std::vector<DoorRow>& rows) {
  std::string html =
      "<table class=\"doors\">\n<thead><tr><th>Door</th><th>Program</th>"
      "<th class=\"n\">7 days</th><th class=\"n\">30 days</th><th class=\"n\">365 days</th>"
      "<th class=\"n\">Trend</th></tr></thead>\n<tbody>\n";
  for (const DoorRow& row : rows) {
    // Door and program names are free text from the store and may hold < or &, hence the escaping;
    // the other cells are numbers or fixed markup.
    html += "<tr><td class=\"name\">" + htmlEscaped(row.displayName) + "</td><td>" +
            htmlEscaped(row.program) + "</td><td class=\"n\">" + number(row.week) +
            "</td><td class=\"n\">" + number(row.month) + "</td><td class=\"n\">" +
            number(row.year) + "</td>" + trendCell(row) + "</tr>\n";
  }
  return html + "</tbody>\n</table>\n";
}

// Launches by weekday and hour over the last 365 days, darker to brighter
// in five steps of the busiest cell.
std::string weekdayMap(const HistoryStore& db, const Periods& periods, const std::string& newest) {
  StoreQuery cells(
      db,
      "SELECT CAST(strftime('%w', date) AS INTEGER), hour, sum(launches) FROM hour_day "
      "WHERE date BETWEEN ?1 AND ?2 GROUP BY 1, 2");
  cells.bind(1, periods.year).bind(2, newest);
  // Starts at zero because the query returns no row for a weekday and hour without records, and
  // those cells are drawn as well.
  std::array<std::array<std::int64_t, 24>, 7> counts{};
  std::int64_t top = 0;
  while (cells.next()) {
    const std::int64_t weekday = cells.integer(0);
    const std::int64_t hour = cells.integer(1);
    // Both values become array indexes, and the cast would turn a negative one into a huge index.
    if (weekday < 0 || weekday > 6 || hour < 0 || hour > 23) continue;
    counts[static_cast<std::size_t>(weekday)][static_cast<std::size_t>(hour)] = cells.integer(2);
    top = std::max(top, cells.integer(2));
  }
  constexpr const char* kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  constexpr int kLeft = 48;
  constexpr int kCell = 36;
  constexpr int kTop = 24;
  std::string svg = "<svg class=\"map\" viewBox=\"0 0 " + number(kLeft + 24 * kCell) + " " +
                    number(kTop + 7 * kCell) +
                    "\" role=\"img\" aria-label=\"Launches by weekday and hour\">\n";
  for (int hour = 0; hour < 24; hour += 3) {
    svg += "<text class=\"label\" x=\"" + number(kLeft + hour * kCell + 2) + "\" y=\"" +
           number(kTop - 8) + "\">" + (hour < 10 ? "0" : "") + number(hour) + "</text>\n";
  }
  // Monday first, as a week of nights is usually read.
  for (int row = 0; row < 7; ++row) {
    // Maps the drawn row to SQLite's %w, where 0 is Sunday: row 0 gives 1, Monday, and row 6 gives
    // 7 % 7 = 0, Sunday.
    const int weekday = (row + 1) % 7;
    const int y = kTop + row * kCell;
    svg += "<text class=\"label\" x=\"0\" y=\"" + number(y + kCell / 2 + 5) + "\">" +
           kDays[weekday] + "</text>\n";
    for (int hour = 0; hour < 24; ++hour) {
      const std::int64_t count =
          counts[static_cast<std::size_t>(weekday)][static_cast<std::size_t>(hour)];
      // Rounds up, so that any count above 0 is told apart from none. With a top of 10, a count of
      // 1 gives (5 + 9) / 10 = 1, 3 gives 24 / 10 = 2 and 10 gives 59 / 10 = 5. The test for a top
      // of 0 avoids dividing by zero when the year holds no launches.
      const std::int64_t step = top == 0 || count == 0 ? 0 : (count * 5 + top - 1) / top;
      svg += "<rect class=\"m" + number(step) + "\" x=\"" + number(kLeft + hour * kCell) +
             "\" y=\"" + number(y) + "\" width=\"" + number(kCell - 2) + "\" height=\"" +
             number(kCell - 2) + "\"><title>" + kDays[weekday] + " " + (hour < 10 ? "0" : "") +
             number(hour) + ":00: " + number(count) + "</title></rect>\n";
    }
  }
  return "<p>The busiest hour of a weekday holds " + number(top) + " launches.</p>\n" + svg +
         "</svg>\n";
}

std::string idleDoors(const std::vector<DoorRow>& rows) {
  std::vector<const DoorRow*> idle;
  for (const DoorRow& row : rows) {
    // Needs a row in the last 30 days, so a door that has dropped out of the records is not
    // reported as idle. Pointers are collected so the list can be sorted by program while rows
    // keeps its busiest-first order.
    if (row.listedThisMonth && row.month == 0) idle.push_back(&row);
  }
  std::sort(idle.begin(), idle.end(),
            [](const DoorRow* a, const DoorRow* b) { return a->program < b->program; });
  if (idle.empty()) return "<p>Every door was opened in the last 30 days.</p>\n";
  std::string html = "<ul class=\"idle\">\n";
  for (const DoorRow* row : idle) {
    html +=
        "<li><span class=\"name\">" + htmlEscaped(row->displayName) + "</span> (" +
        htmlEscaped(row->program) + "): " +
        (row->lastOpened.empty() ? std::string("never opened") : "last opened " + row->lastOpened) +
        "</li>\n";
  }
  return html + "</ul>\n";
}

}  // namespace

std::string historyPage(const HistoryStore& db, const std::string& newest) {
  const Periods periods = periodsOf(db, newest);
  StoreQuery span(db, "SELECT min(date), count(*) FROM day WHERE date <= ?1");
  span.bind(1, newest);
  std::string oldest = newest;
  std::int64_t recorded = 0;
  // An aggregate without GROUP BY gives one row even over no days, with a null min(date), so the
  // null check is what catches an empty range. oldest then stays at newest and the count at 0.
  if (span.next() && !span.isNull(0)) {
    oldest = span.text(0);
    recorded = span.integer(1);
  }
  const std::vector<DoorRow> rows = doorRows(db, periods, newest);
  std::string page = htmlPageStart("Door history to " + newest, styleSheet()) +
                     "<h1>Door history to " + newest + "</h1>\n<p>" + number(recorded) +
                     " recorded days, from " + oldest + " to " + newest + ".</p>\n";
  page += "<h2>Launches per day, the last 90 days</h2>\n" + dailyChart(db, periods, newest);
  page +=
      "<h2>Every door</h2>\n<p>Launches over the last 7, 30 and 365 days; the trend is "
      "the last 30 days against the 30 before them.</p>\n" +
      doorTable(rows);
  page += "<h2>Busy hours by weekday, the last 365 days</h2>\n" + weekdayMap(db, periods, newest);
  page += "<h2>Doors nobody opened in 30 days</h2>\n" + idleDoors(rows);
  page += "</body>\n</html>\n";
  return page;
}

}  // namespace kestramo
