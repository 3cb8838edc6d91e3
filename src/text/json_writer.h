// JSON documents for scripts, built in memory: objects, arrays, strings,
// integers, decimal numbers, booleans and null. The layout is fixed, so the
// same values always give the same bytes: a member or element a line,
// indented by two blanks, except in containers opened inline, which are
// written on one line ({"a": 1, "b": [2, 3]}), as short rows read best.
//
// The writer checks its own use with assert (a member without a key, a key
// in an array, a container left open) and raises no failures.
#ifndef KESTRAMO_TEXT_JSON_WRITER_H_
#define KESTRAMO_TEXT_JSON_WRITER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestramo {

class JsonWriter {
 public:
  enum class Layout { kIndented, kInline };

  void beginObject(Layout layout = Layout::kIndented);
  void endObject();
  void beginArray(Layout layout = Layout::kIndented);
  void endArray();
  // The name of the next value in the open object. Returns the writer, so
  // that a member reads as one statement: json.key("days").integer(7).
  JsonWriter& key(std::string_view name);

  // A string from UTF-8 text (the caller's own names and converted text).
  void text(std::string_view utf8);
  // A string from the board's code page 437 text.
  void boardText(std::string_view cp437);
  void integer(std::int64_t value);
  // The shortest decimal that reads back as the same single: 7, 3.5.
  void number(float value);
  void boolean(bool value);
  void null();

  // The whole document, ended by a line end. Every container must be closed.
  std::string finish();

 private:
  struct Level {
    bool object = false;
    bool inlined = false;
    int members = 0;
    bool keyed = false;  // a key was written and waits for its value
  };
  void beforeValue();
  void open(char bracket, bool object, Layout layout);
  void close(char bracket, bool object);
  void newLine(std::size_t depth);

  std::string out_;
  std::vector<Level> levels_;
  bool done_ = false;  // the top-level value is complete
};

// A JSON string, quoted: quotation mark and backslash escaped with a
// backslash, the controls below 32 as \u00xx (lower-case hex: \u001b), every
// other byte as it is, so UTF-8 text stays readable.
std::string jsonString(std::string_view utf8);

}  // namespace kestramo

#endif  // KESTRAMO_TEXT_JSON_WRITER_H_
