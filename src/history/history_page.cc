#include "history/history_page.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "history/history_page_queries.h"
#include "platform/pc_palette.h"
#include "text/html_text.h"

namespace kestramo {

namespace {

constexpr int kChartDays = 90;
constexpr int kSteps = 5;

// Colours by their number on the board, so the page reads like the
// bulletins: yellow titles, red bars, grey text on black.
std::string colour(int pc) { return kPcColourRgb[pc]; }

// The weekday map's colours, none and then five steps of the busiest cell.
constexpr const char* kEmptyCell = "#111111";
constexpr int kStepColours[kSteps] = {1, 3, 2, 14, 12};

std::string styleSheet() {
  std::string css =
      "body{margin:0 auto;padding:16px;max-width:960px;background:" + colour(0) +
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
      colour(9) + "}\n" + ".up{color:" + colour(10) + "}.down{color:" + colour(12) +
      "}.level{color:" + colour(7) + "}.new{color:" + colour(11) + "}\n" +
      ".bar{fill:" + colour(12) + "}.axis{stroke:" + colour(8) + "}.label{fill:" + colour(7) +
      ";font-size:16px}\n" + ".m0{fill:" + kEmptyCell + "}";
  for (int step = 1; step <= kSteps; ++step) {
    css += ".m" + std::to_string(step) + "{fill:" + colour(kStepColours[step - 1]) + "}";
  }
  css +=
      "\n.legend{display:flex;flex-wrap:wrap;gap:6px 18px}\n"
      ".key{display:inline-block;width:14px;height:14px;margin-right:6px;"
      "vertical-align:-2px;border:1px solid " +
      colour(8) + ";print-color-adjust:exact;-webkit-print-color-adjust:exact}\n" +
      ".k0{background:" + kEmptyCell + "}";
  for (int step = 1; step <= kSteps; ++step) {
    css += ".k" + std::to_string(step) + "{background:" + colour(kStepColours[step - 1]) + "}";
  }
  // A phone: the charts' words larger, since the charts are drawn smaller;
  // the table closer.
  css +=
      "\n@media (max-width:600px){body{padding:8px;font-size:14px}h1{font-size:20px}"
      "h2{font-size:17px}th,td{padding:3px 2px}.label{font-size:26px}}\n"
      // Below 480 pixels the door's name stands for its program.
      "@media (max-width:480px){.doors th:nth-child(2),.doors td:nth-child(2){display:none}}\n"
      // Paper: black on white, the bars and the map's colours kept.
      "@media print{body{background:#fff;color:#000;max-width:none;padding:0}"
      "h1,h2,th,.name,.level{color:#000}.label{fill:#000}.axis{stroke:#000}"
      ".up{color:#060}.down{color:#a00}.new{color:#036}.m0{fill:#eee}.k0{background:#eee}"
      "svg,tr{break-inside:avoid}}\n";
  return css;
}

std::string number(std::int64_t value) { return std::to_string(value); }

std::string days(std::int64_t count) {
  return number(count) + (count == 1 ? " recorded day" : " recorded days");
}

// Stored text on the page: escaped, and the control characters a board's
// name may hold shown as their pictures (U+2400 on), never as controls.
std::string pageText(std::string_view text) {
  std::string out;
  for (const char c : htmlEscaped(text)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char reference[12];
      std::snprintf(reference, sizeof reference, "&#x%X;", byte == 0x7F ? 0x2421u : 0x2400u + byte);
      out += reference;
    } else {
      out += c;
    }
  }
  return out;
}

std::string dailyChart(const HistoryPageModel& model) {
  std::int64_t top = 0;
  std::int64_t total = 0;
  for (const ChartDay& day : model.chart) {
    top = std::max(top, day.launches);
    total += day.launches;
  }
  constexpr int kLeft = 80;
  constexpr int kSlot = 10;
  constexpr int kTop = 16;
  constexpr int kHeight = 200;
  const int width = kLeft + kChartDays * kSlot + 8;
  std::string svg = "<svg class=\"chart\" viewBox=\"0 0 " + number(width) + " " +
                    number(kTop + kHeight + 40) +
                    "\" role=\"img\" aria-label=\"Door launches per day\">\n";
  svg += "<line class=\"axis\" x1=\"" + number(kLeft - 4) + "\" y1=\"" + number(kTop + kHeight) +
         "\" x2=\"" + number(width) + "\" y2=\"" + number(kTop + kHeight) + "\"/>\n";
  svg += "<text class=\"label\" x=\"" + number(kLeft - 8) + "\" y=\"" + number(kTop + 5) +
         "\" text-anchor=\"end\">" + number(top) + "</text>\n";
  svg += "<text class=\"label\" x=\"" + number(kLeft - 8) + "\" y=\"" + number(kTop + kHeight + 5) +
         "\" text-anchor=\"end\">0</text>\n";
  for (const ChartDay& day : model.chart) {
    if (day.launches <= 0 || day.offset < 0 || day.offset >= kChartDays) continue;
    const std::int64_t height = std::max<std::int64_t>(1, (day.launches * kHeight + top / 2) / top);
    svg += "<rect class=\"bar\" x=\"" + number(kLeft + day.offset * kSlot + 1) + "\" y=\"" +
           number(kTop + kHeight - height) + "\" width=\"" + number(kSlot - 2) + "\" height=\"" +
           number(height) + "\"><title>" + pageText(day.date) + ": " + number(day.launches) +
           "</title></rect>\n";
  }
  svg += "<text class=\"label\" x=\"" + number(kLeft) + "\" y=\"" + number(kTop + kHeight + 28) +
         "\">" + pageText(model.windows.chart) + "</text>\n";
  svg += "<text class=\"label\" x=\"" + number(width) + "\" y=\"" + number(kTop + kHeight + 28) +
         "\" text-anchor=\"end\">" + pageText(model.newest) + "</text>\n";
  svg += "</svg>\n";
  return "<p>" + number(total) + (total == 1 ? " launch on " : " launches on ") +
         days(static_cast<std::int64_t>(model.chart.size())) + " from " +
         pageText(model.windows.chart) + " to " + pageText(model.newest) + ".</p>\n" + svg;
}

std::string trendCell(const PageDoor& door) {
  if (door.trend == DoorTrend::kNew) return "<td class=\"n new\">new</td>";
  if (door.trend == DoorTrend::kNone) return "<td class=\"n level\">\u2013</td>";
  const std::int64_t change = door.month - door.before;
  if (change > 0) return "<td class=\"n up\">\u25b2 +" + number(change) + "</td>";
  if (change < 0) return "<td class=\"n down\">\u25bc -" + number(-change) + "</td>";
  return "<td class=\"n level\">= 0</td>";
}

std::string doorTable(const HistoryPageModel& model) {
  std::string html =
      "<p>Launches of each door over the last 7, 30 and 365 days. The trend is the last 30 "
      "days against the 30 days before them; a door first recorded within the last 30 days is "
      "new, and a door whose 30 days before are not all recorded shows no trend (\u2013).";
  if (model.oldest > model.windows.before) {
    html += " The history begins on " + pageText(model.oldest) + ".";
  }
  html +=
      "</p>\n<table class=\"doors\">\n<thead><tr><th>Door</th><th>Program</th>"
      "<th class=\"n\">7 days</th><th class=\"n\">30 days</th><th class=\"n\">365 days</th>"
      "<th class=\"n\">Trend</th></tr></thead>\n<tbody>\n";
  for (const PageDoor& door : model.doors) {
    html += "<tr><td class=\"name\">" + pageText(door.displayName) + "</td><td>" +
            pageText(door.program) + "</td><td class=\"n\">" + number(door.week) +
            "</td><td class=\"n\">" + number(door.month) + "</td><td class=\"n\">" +
            number(door.year) + "</td>" + trendCell(door) + "</tr>\n";
  }
  return html + "</tbody>\n</table>\n";
}

// The step of a cell: none for an empty one, else 1 to 5 by fifths of the
// busiest cell, rounded up.
std::int64_t stepOf(std::int64_t count, std::int64_t top) {
  return top == 0 || count == 0 ? 0 : (count * kSteps + top - 1) / top;
}

// Which counts each colour stands for, as the steps above cut them.
std::string mapLegend(std::int64_t top) {
  std::string html = "<p class=\"legend\"><span><span class=\"key k0\"></span>none</span>";
  for (std::int64_t step = 1; step <= kSteps && top > 0; ++step) {
    const std::int64_t low = (step - 1) * top / kSteps + 1;
    const std::int64_t high = step * top / kSteps;
    if (low > high) continue;
    html += "<span><span class=\"key k" + number(step) + "\"></span>" +
            (low == high ? number(low) : number(low) + " to " + number(high)) + "</span>";
  }
  return html + "</p>\n";
}

std::string weekdayMap(const HistoryPageModel& model) {
  std::int64_t top = 0;
  std::int64_t total = 0;
  for (const auto& hours : model.weekdayLines) {
    for (const std::int64_t count : hours) {
      top = std::max(top, count);
      total += count;
    }
  }
  constexpr const char* kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  constexpr int kLeft = 64;
  constexpr int kCell = 36;
  constexpr int kTop = 24;
  std::string svg = "<svg class=\"map\" viewBox=\"0 0 " + number(kLeft + 24 * kCell) + " " +
                    number(kTop + 7 * kCell) +
                    "\" role=\"img\" aria-label=\"Door lines by weekday and hour\">\n";
  for (int hour = 0; hour < 24; hour += 3) {
    svg += "<text class=\"label\" x=\"" + number(kLeft + hour * kCell + 2) + "\" y=\"" +
           number(kTop - 8) + "\">" + (hour < 10 ? "0" : "") + number(hour) + "</text>\n";
  }
  // Monday first, as a week of nights is usually read.
  for (int row = 0; row < 7; ++row) {
    const int weekday = (row + 1) % 7;
    const int y = kTop + row * kCell;
    svg += "<text class=\"label\" x=\"0\" y=\"" + number(y + kCell / 2 + 5) + "\">" +
           kDays[weekday] + "</text>\n";
    for (int hour = 0; hour < 24; ++hour) {
      const std::int64_t count =
          model.weekdayLines[static_cast<std::size_t>(weekday)][static_cast<std::size_t>(hour)];
      svg += "<rect class=\"m" + number(stepOf(count, top)) + "\" x=\"" +
             number(kLeft + hour * kCell) + "\" y=\"" + number(y) + "\" width=\"" +
             number(kCell - 2) + "\" height=\"" + number(kCell - 2) + "\"><title>" +
             kDays[weekday] + " " + (hour < 10 ? "0" : "") + number(hour) +
             ":00: " + number(count) + "</title></rect>\n";
    }
  }
  return "<p>Every line of the day logs the time bulletin counts (a line that opens a door, "
         "listed or not), by the weekday and hour it was written: " +
         number(total) +
         " lines. These are lines, not launches: one line may launch several listed doors, "
         "or none.</p>\n<p>The busiest hour of a weekday holds " +
         number(top) + " lines.</p>\n" + svg + "</svg>\n" + mapLegend(top);
}

std::string idleDoors(const HistoryPageModel& model) {
  std::vector<const PageDoor*> idle;
  for (const PageDoor& door : model.doors) {
    if (door.idle) idle.push_back(&door);
  }
  std::sort(idle.begin(), idle.end(),
            [](const PageDoor* a, const PageDoor* b) { return a->program < b->program; });
  if (idle.empty()) return "<p>Every door was opened in the last 30 days.</p>\n";
  std::string html = "<ul class=\"idle\">\n";
  for (const PageDoor* door : idle) {
    html += "<li><span class=\"name\">" + pageText(door->displayName) + "</span> (" +
            pageText(door->program) + "): " +
            (door->lastOpened.empty() ? std::string("never opened")
                                      : "last opened " + pageText(door->lastOpened)) +
            "</li>\n";
  }
  return html + "</ul>\n";
}

}  // namespace

std::string historyPage(const HistoryPageModel& model) {
  const std::string heading =
      (model.boardName.empty() ? std::string() : pageText(model.boardName) + ": ") +
      "Door history to " + pageText(model.newest);
  std::string page = htmlPageStart(heading, styleSheet()) + "<h1>" + heading + "</h1>\n<p>" +
                     days(model.recordedDays) + ", from " + pageText(model.oldest) + " to " +
                     pageText(model.newest) + ".</p>\n";
  page += "<h2>Door launches per day, the last 90 days</h2>\n" + dailyChart(model);
  page += "<h2>Every door</h2>\n" + doorTable(model);
  page += "<h2>Door lines by weekday and hour, the last 365 days</h2>\n" + weekdayMap(model);
  page += "<h2>Doors nobody opened in 30 days</h2>\n" + idleDoors(model);
  page += "</body>\n</html>\n";
  return page;
}

std::string historyPage(const HistoryStore& store, const std::string& newest) {
  return historyPage(historyPageModel(store, newest));
}

}  // namespace kestramo
