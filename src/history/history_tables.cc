/*
 * Streams the recorded days of a period to a Screen, as CSV rows or as one JSON document. Both
 * writers ask the store for its board first, then pull one day at a time from RecordedDays into a
 * single reused RecordedDay and format it straight into an OutputBuffer. The buffer gathers these
 * small pieces and hands them on once a block has filled; the rest goes out at flush() or when the
 * buffer is destroyed, so the end of a table may still be held when its writer returns.
 */
#include "history/history_tables.h"

#include <optional>

#include "history/history_store.h"
#include "text/json_writer.h"

namespace kestramo {

namespace {

// A threshold, not a cap: text is appended whole before the size is tested, so 65530 bytes held
// plus 10 more go out as one write of 65540.
constexpr std::size_t kBlock = 1 << 16;

}  // namespace

OutputBuffer& OutputBuffer::operator<<(std::string_view text) {
  buffer_ += text;
  if (buffer_.size() >= kBlock) flush();
  return *this;
}

void OutputBuffer::flush() {
  if (buffer_.empty()) return;
  screen_.write(buffer_);
  buffer_.clear();
}

std::string csvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (const char c : text) {
    // A quote inside a quoted field is doubled: say "hi" becomes "say ""hi""". Line ends stay as
    // they are within the quotes.
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

void writeCsvTable(const HistoryStore& db, const HistoryPeriod& period, OutputBuffer& out) {
  // The board on every row, last, so that tables of several boards can be
  // put together and the columns before it keep their places.
  const std::optional<BoardRecord> board = db.board();
  // The same end for each row, so it is built once; a store with no board leaves the last column
  // empty.
  const std::string boardField = "," + csvField(board ? board->name : "") + "\r\n";
  out << "date,kind,program,display_name,hour,launches,board\r\n";
  RecordedDays days(db, period);
  RecordedDay day;
  while (days.next(day)) {
    for (const DoorLaunches& door : day.doors) {
      out << day.date << ",door," << csvField(door.program) << "," << csvField(door.displayName)
          << ",," << std::to_string(door.launches) << boardField;
    }
    for (std::size_t hour = 0; hour < day.hours.size(); ++hour) {
      // Hours without launches get their row too, with 0, so each day has 24 hour rows.
      out << day.date << ",hour,,," << std::to_string(hour) << ","
          << std::to_string(day.hours[hour]) << boardField;
    }
  }
}

void writeJsonTable(const HistoryStore& db, const HistoryPeriod& period, OutputBuffer& out) {
  const std::optional<BoardRecord> board = db.board();
  out << "{\"format\":\"kestramo-history\",\"version\":1,\"board\":";
  if (board) {
    out << "{\"name\":" << jsonString(board->name)
        << ",\"log_directory\":" << jsonString(board->logDirectory) << "}";
  } else {
    out << "null";
  }
  out << ",\"first\":" << jsonString(period.first) << ",\"last\":" << jsonString(period.last)
      << ",\"days\":[";
  RecordedDays days(db, period);
  RecordedDay day;
  // Written before each day, not after, so no comma trails the last one; a period without days
  // still closes as a valid empty array.
  const char* separator = "\n";
  while (days.next(day)) {
    out << separator << "{\"date\":" << jsonString(day.date)
        << ",\"log_name\":" << jsonString(day.logName)
        << ",\"lines_read\":" << std::to_string(day.linesRead)
        << ",\"recorded_on\":" << jsonString(day.recordedOn)
        << ",\"unshown\":" << std::to_string(day.unshown) << ",\"doors\":[";
    const char* comma = "";
    for (const DoorLaunches& door : day.doors) {
      out << comma << "{\"program\":" << jsonString(door.program)
          << ",\"display_name\":" << jsonString(door.displayName)
          << ",\"launches\":" << std::to_string(door.launches) << "}";
      comma = ",";
    }
    out << "],\"hours\":[";
    comma = "";
    for (const std::int64_t launches : day.hours) {
      out << comma << std::to_string(launches);
      comma = ",";
    }
    out << "]}";
    separator = ",\n";
  }
  out << "\n]}\n";
}

}  // namespace kestramo
