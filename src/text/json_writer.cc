/*
 * Builds a JSON document in one string, with a stack of the open containers that decides commas,
 * line breaks and indents. Each value passes through beforeValue, which writes an array element's
 * separator or uses up the key of an object's member. A container is itself a value of the one
 * around it. finish moves the string out, so a writer makes one document.
 */
#include "text/json_writer.h"

#include <cassert>
#include <charconv>
#include <cmath>

#include "text/cp437.h"

namespace kestramo {

std::string jsonString(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(utf8.size() + 2);
  out += '"';
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

void JsonWriter::beginObject(Layout layout) { open('{', true, layout); }
void JsonWriter::endObject() { close('}', true); }
void JsonWriter::beginArray(Layout layout) { open('[', false, layout); }
void JsonWriter::endArray() { close(']', false); }

JsonWriter& JsonWriter::key(std::string_view name) {
  assert(!levels_.empty() && levels_.back().object && !levels_.back().keyed);
  Level& level = levels_.back();
  if (level.members > 0) out_ += level.inlined ? ", " : ",";
  if (!level.inlined) newLine(levels_.size());
  out_ += jsonString(name);
  out_ += ": ";
  level.keyed = true;
  ++level.members;
  return *this;
}

void JsonWriter::text(std::string_view utf8) {
  beforeValue();
  out_ += jsonString(utf8);
}

void JsonWriter::boardText(std::string_view cp437) { text(cp437TextToUtf8(cp437)); }

void JsonWriter::integer(std::int64_t value) {
  beforeValue();
  out_ += std::to_string(value);
}

void JsonWriter::number(float value) {
  // JSON has no words for infinities or NaN.
  assert(std::isfinite(value));
  // A single's shortest form has at most nine digits besides sign, point and exponent, so 32
  // characters suffice and the result's error code needs no look.
  char digits[32];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  beforeValue();
  out_.append(digits, result.ptr);
}

void JsonWriter::boolean(bool value) {
  beforeValue();
  out_ += value ? "true" : "false";
}

void JsonWriter::null() {
  beforeValue();
  out_ += "null";
}

std::string JsonWriter::finish() {
  // done_ is already set when a top-level container opens, so the stack must be empty too.
  assert(levels_.empty() && done_);
  out_ += '\n';
  return std::move(out_);
}

void JsonWriter::beforeValue() {
  if (levels_.empty()) {
    assert(!done_);
    done_ = true;
    return;
  }
  Level& level = levels_.back();
  if (level.object) {
    // key has written the comma, the line break and the name, so the value follows directly.
    assert(level.keyed);
    level.keyed = false;
    return;
  }
  if (level.members > 0) out_ += level.inlined ? ", " : ",";
  if (!level.inlined) newLine(levels_.size());
  ++level.members;
}

void JsonWriter::open(char bracket, bool object, Layout layout) {
  const bool insideInline = !levels_.empty() && levels_.back().inlined;
  beforeValue();
  out_ += bracket;
  // Pushed only after beforeValue, which must act on the outer container. Inline is inherited, so
  // whatever is opened inside a one-line container stays on that line.
  levels_.push_back(Level{object, insideInline || layout == Layout::kInline, 0, false});
}

void JsonWriter::close(char bracket, [[maybe_unused]] bool object) {
  assert(!levels_.empty() && levels_.back().object == object && !levels_.back().keyed);
  const Level level = levels_.back();
  levels_.pop_back();
  // The level is already popped, so the bracket gets the outer depth and lines up with the line
  // that opened it. An empty container gets no line break: [] or {}.
  if (!level.inlined && level.members > 0) newLine(levels_.size());
  out_ += bracket;
}

void JsonWriter::newLine(std::size_t depth) {
  out_ += '\n';
  out_.append(2 * depth, ' ');
}

}  // namespace kestramo
