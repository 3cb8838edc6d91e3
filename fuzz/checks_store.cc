/*
 * Builds a history database from fuzz input and runs the history reports over it. makeStore turns
 * the input's lines into rows with CHECK constraints off, so that values the schema's checks would
 * refuse can get in. checkStoreReports opens the result for reading, lets checkStoredValues accept
 * or refuse it, and runs the page, CSV, JSON and count reports in both cases. Only for an accepted
 * store must the reports succeed and their text pass the checks here. Inputs share one database
 * path, so makeStore removes the former file first.
 */
#include "checks_store.h"

#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <vector>

#include "checks_support.h"
#include "history/history_bulletins.h"
#include "history/history_page.h"
#include "history/history_schema.h"
#include "history/history_store.h"
#include "history/history_tables.h"
#include "history/stored_values.h"
#include "platform/memory/memory_platform.h"
#include "text/failure.h"

namespace kestramo::fuzz {

namespace {

// One scratch directory for the process, the store made anew in it for
// each input: in memory where the host has a file system there (a store on
// disk costs a sync or two an input, twenty times the rest of the work).
const std::string& scratchStore() {
  // Set up on the first call and kept for the life of the process.
  static const std::string path = [] {
    const char* setting = std::getenv("TMPDIR");
    std::string base = setting != nullptr && *setting != '\0' ? setting : "/tmp";
    std::error_code error;
    // An explicit TMPDIR wins over the memory file system, and even an empty one leaves the base
    // at /tmp.
    if (setting == nullptr && std::filesystem::is_directory("/dev/shm", error)) base = "/dev/shm";
    std::string pattern = base + "/kestramo-store-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    // The exit handler captures nothing, so it needs a static to find the directory. Being
    // constructed before the handler is registered, the string is still alive when the handler
    // runs.
    static const std::string directory = pattern;
    std::atexit([] { std::filesystem::remove_all(directory); });
    return pattern + "/history.db";
  }();
  return path;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  for (std::size_t at = text.find(separator); at != std::string_view::npos;
       at = text.find(separator, from)) {
    parts.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  // The rest after the last separator is a part too, even when empty: a||b gives a, an empty part
  // and b.
  parts.push_back(text.substr(from));
  return parts;
}

// Reads leading digits after an optional minus and stops at the first other byte, so 12x is 12 and
// an empty text is 0. Numbers out of range become the nearest 64-bit limit.
std::int64_t saturated(std::string_view digits) {
  const bool negative = !digits.empty() && digits.front() == '-';
  if (negative) digits.remove_prefix(1);
  std::int64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') break;
    const int digit = c - '0';
    // The test comes before the multiplication, since signed overflow is undefined. At
    // 922337203685477580 a next digit of 7 still fits and gives the maximum, while with 8 the
    // bound falls to 922337203685477579 and the maximum is returned early.
    if (negative ? value < (std::numeric_limits<std::int64_t>::min() + digit) / 10
                 : value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) {
      return negative ? std::numeric_limits<std::int64_t>::min()
                      : std::numeric_limits<std::int64_t>::max();
    }
    // Negative numbers are built downwards, because the minimum has no positive counterpart.
    value = value * 10 + (negative ? -digit : digit);
  }
  return value;
}

// The first byte of a column picks the SQLite type of the value: i42 is bound as an integer and
// t42 as the text 42. A column with another first byte is bound whole as text, so 42 alone is text
// as well.
void bindColumn(sqlite3_stmt* insert, int parameter, std::string_view column) {
  const char kind = column.empty() ? '\0' : column.front();
  const std::string_view rest = column.empty() ? column : column.substr(1);
  switch (kind) {
    case 'i':
      sqlite3_bind_int64(insert, parameter, saturated(rest));
      return;
    case 'r':
      // strtod needs a terminated string, which a view into the input does not provide.
      sqlite3_bind_double(insert, parameter, std::strtod(std::string(rest).c_str(), nullptr));
      return;
    case 'b':
      // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes.
      sqlite3_bind_blob(insert, parameter, rest.data(), static_cast<int>(rest.size()),
                        SQLITE_TRANSIENT);
      return;
    case 't':
      sqlite3_bind_text(insert, parameter, rest.data(), static_cast<int>(rest.size()),
                        SQLITE_TRANSIENT);
      return;
    default:
      sqlite3_bind_text(insert, parameter, column.data(), static_cast<int>(column.size()),
                        SQLITE_TRANSIENT);
  }
}

// Writes the input's rows into a new store; false if SQLite itself failed.
bool makeStore(std::string_view input, const std::string& path) {
  std::filesystem::remove(path);
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    // A failed open can still leave a handle that has to be closed.
    sqlite3_close(db);
    return false;
  }
  bool made = sqlite3_exec(db, historySchema().c_str(), nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_exec(db,
                           "PRAGMA user_version = 2; PRAGMA ignore_check_constraints = ON; "
                           "PRAGMA synchronous = OFF; BEGIN",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
  constexpr const char* kInserts[] = {
      "INSERT INTO day VALUES (?1, ?2, ?3, ?4, ?5)", "INSERT INTO door_day VALUES (?1, ?2, ?3, ?4)",
      "INSERT INTO hour_day VALUES (?1, ?2, ?3)", "INSERT INTO board VALUES (?1, ?2, ?3, ?4)"};
  constexpr int kColumns[] = {5, 4, 3, 4};
  for (const std::string_view line : split(input, '\n')) {
    if (!made || line.empty()) continue;
    // The position of a line's first letter in kTables indexes kInserts and kColumns, so the three
    // must keep the same order. A line with another letter is skipped.
    constexpr std::string_view kTables = "dohb";
    const std::size_t table = kTables.find(line.front());
    if (table == std::string_view::npos) continue;
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db, kInserts[table], -1, &insert, nullptr) != SQLITE_OK) {
      made = false;
      break;
    }
    const std::vector<std::string_view> columns = split(line.substr(1), '|');
    // Columns left out become the integer 0 and surplus ones are ignored: the line hi5|i3 puts 5,
    // 3 and 0 into hour_day.
    for (int c = 0; c < kColumns[table]; ++c) {
      bindColumn(insert, c + 1,
                 static_cast<std::size_t>(c) < columns.size() ? columns[static_cast<std::size_t>(c)]
                                                              : std::string_view("i0"));
    }
    // A row the key refuses (a second one of a date) is left out.
    sqlite3_step(insert);
    // The statement is finalized whether or not the row went in; one left open would keep
    // sqlite3_close from closing the database.
    sqlite3_finalize(insert);
  }
  made = made && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return made;
}

// A report's text: UTF-8, and no control byte but those allowed.
std::string textProblem(std::string_view what, std::string_view text, std::string_view allowed) {
  if (!isUtf8(text)) return std::string(what) + " is not UTF-8";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 || byte == 0x7F) && allowed.find(c) == std::string_view::npos) {
      return std::string(what) + " holds the control byte " + visible(std::string_view(&c, 1));
    }
  }
  return {};
}

// The elements a page may hold; any other means a stored text got through.
std::string pageProblem(std::string_view page) {
  static constexpr std::string_view kElements[] = {
      "!DOCTYPE", "html", "head",  "meta",  "title", "style", "body", "h1",
      "h2",       "p",    "table", "thead", "tbody", "tr",    "th",   "td",
      "ul",       "li",   "span",  "svg",   "line",  "rect",  "text"};
  // Every < in the page is taken for the start of a tag, so one that came from a stored text
  // without escaping is reported unless a known name follows it.
  for (std::size_t at = page.find('<'); at != std::string_view::npos; at = page.find('<', at + 1)) {
    std::string_view tag = page.substr(at + 1);
    if (!tag.empty() && tag.front() == '/') tag.remove_prefix(1);
    // The name ends at a blank, > or /, and a closing slash was removed above, so </td> is looked
    // up as td.
    tag = tag.substr(0, tag.find_first_of(" >/"));
    bool known = false;
    for (const std::string_view element : kElements) known = known || tag == element;
    if (!known) return "the page holds <" + visible(tag) + ">";
  }
  return textProblem("the page", page, "\n");
}

// The CSV read back as a spreadsheet would: every record seven fields (a
// quoted one may hold commas, quotes doubled and line ends), each record
// ended by CR LF, the sixth field a day's count and the last the board.
std::string csvProblem(std::string_view csv) {
  if (!isUtf8(csv)) return "the CSV is not UTF-8";
  std::size_t at = 0;
  bool header = true;
  while (at < csv.size()) {
    // A record starts with one empty field, and a comma adds the next, so six separating commas
    // make the required seven fields.
    std::vector<std::string> fields(1);
    bool ended = false;
    while (!ended) {
      if (at < csv.size() && csv[at] == '"') {
        for (++at;; ++at) {
          if (at >= csv.size()) return "a CSV field is never closed";
          // Two quotes in a row stand for one and the field goes on, while a single quote closes
          // it: "a""b" reads as a"b.
          if (csv[at] == '"') {
            if (at + 1 < csv.size() && csv[at + 1] == '"') {
              fields.back() += '"';
              ++at;
              continue;
            }
            ++at;
            break;
          }
          fields.back() += csv[at];
        }
      }
      // Reads an unquoted field. After a quoted one it normally stops at once, on the comma or
      // line end.
      for (; at < csv.size() && csv[at] != ',' && csv[at] != '\r' && csv[at] != '\n'; ++at) {
        if (csv[at] == '"') return "a quote inside an unquoted CSV field";
        fields.back() += csv[at];
      }
      if (at >= csv.size()) return "the CSV's last record has no line end";
      if (csv[at] == ',') {
        fields.emplace_back();
        ++at;
      } else if (csv.substr(at, 2) == "\r\n") {
        at += 2;
        ended = true;
      } else {
        return "a bare line end in the CSV";
      }
    }
    if (fields.size() != 7) return "a CSV record of " + std::to_string(fields.size()) + " fields";
    const std::string& count = fields[5];
    // The first record holds column titles and is exempt. The others need one to eight digits, and
    // a value no larger than kMaxStoredCount.
    if (!header && (count.empty() || count.size() > 8 ||
                    count.find_first_not_of("0123456789") != std::string::npos ||
                    saturated(count) > kMaxStoredCount)) {
      return "a CSV count of " + visible(count);
    }
    header = false;
  }
  return {};
}

}  // namespace

std::string checkStoreReports(std::string_view input) {
  const std::string& path = scratchStore();
  // A store that SQLite could not build says nothing about the reports, so the input passes.
  if (!makeStore(input, path)) return {};
  std::string refusal;
  std::vector<std::string> failures;
  std::string page;
  std::string csv;
  std::string json;
  try {
    const HistoryStore store(path, HistoryStore::Access::kRead, 0);
    try {
      // This inner try keeps a refusal from ending the run: the reason is noted and the reports
      // still follow.
      checkStoredValues(store);
    } catch (const Failure& failure) {
      refusal = failure.reason();
      if (refusal.empty()) return "a refusal without a reason";
    }
    const std::string newest = store.newestDay();
    // Without a newest day there is no period to report on.
    if (newest.empty()) return {};
    // Every report runs on every store, the refused ones too: what they
    // read of those is nonsense, but never undefined behaviour.
    const auto attempt = [&](const auto& report) {
      // Failures are collected instead of returned, as they are a problem only if the store was
      // accepted. Exceptions of other types are not caught here.
      try {
        report();
      } catch (const Failure& failure) {
        failures.push_back(failure.reason());
      }
    };
    attempt([&] { page = historyPage(store, newest); });
    const auto table = [&](auto write, std::string& text) {
      attempt([&] {
        // The inner block ends the buffer's life before the screen's output is copied into text.
        MemoryScreen screen;
        {
          OutputBuffer out(screen);
          write(store, HistoryPeriod{store.oldestDay(), newest}, out);
        }
        text = screen.output;
      });
    };
    table(writeCsvTable, csv);
    table(writeJsonTable, json);
    attempt([&] {
      StatsConfig config;
      // Table entries count from 1, hence the k - 1 for the program names.
      config.doorCount = 3;
      const char* programs[] = {"A.BAT", "DOOR.BAT", "B.EXE"};
      for (int k = 1; k <= 3; ++k) {
        config.doorTable[static_cast<std::size_t>(k)].programFileName = programs[k - 1];
        config.doorTable[static_cast<std::size_t>(k)].displayName = programs[k - 1];
      }
      // The counts and the date are not looked at; the calls are made to see whether they fail.
      const std::string first = store.periodStart(newest, 365);
      historyCounts(store, HistoryPeriod{first, newest}, config);
      calendarDateOf(newest);
    });
  } catch (const Failure& failure) {
    // Opening the store or reading its newest day: refused as a whole.
    return failure.reason().empty() ? "a refusal without a reason" : std::string();
  }
  // From here on the store was accepted, so a collected failure or a malformed report is a real
  // problem.
  if (!refusal.empty()) return {};
  if (!failures.empty()) return "a report failed on a store that passed: " + visible(failures[0]);
  if (std::string problem = pageProblem(page); !problem.empty()) return problem;
  if (std::string problem = csvProblem(csv); !problem.empty()) return problem;
  // JSON escapes the controls below 0x20 and may hold byte 0x7F as it is.
  return textProblem("the JSON", json, "\n\x7f");
}

}  // namespace kestramo::fuzz
