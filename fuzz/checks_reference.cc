/*
 * Reads comma-separated fields and whole lines from bytes in memory. readField and readLine draw
 * on next, which remembers the end of the data, and hand back one byte read too far with giveBack;
 * that is valid only after next delivered a byte, as reaching the end does not move the position.
 * An item growing past kMaxItem fails with 5, and starting a read at the end fails with 62.
 */
#include "checks_reference.h"

#include "text/text_ops.h"

namespace kestramo::fuzz {

namespace {

constexpr std::size_t kMaxItem = 32766;
constexpr int kIllegalFunctionCall = 5;
constexpr int kInputPastEnd = 62;

}  // namespace

// A byte 26 stays where it is and ends the data for good.
int ReferenceReader::next() {
  if (end_) return kEnd;
  if (position_ == data_.size() || data_[position_] == 26) {
    end_ = true;
    return kEnd;
  }
  return static_cast<unsigned char>(data_[position_++]);
}

// CR LF and LF CR are one line end each; so are CR and LF alone.
void ReferenceReader::partnerOf(int lineEnd) {
  const int c = next();
  if (c != kEnd && !CompletesLineEnd(lineEnd, c)) giveBack();
}

bool ReferenceReader::keep(std::string& item, int byte) {
  if (item.size() == kMaxItem) return false;
  item.push_back(static_cast<char>(byte));
  return true;
}

bool ReferenceReader::atEndOfData() {
  if (next() == kEnd) return true;
  giveBack();
  return false;
}

int ReferenceReader::readField(std::string& field, FieldForm& form) {
  field.clear();
  int c;
  do {
    c = next();
    if (c == kEnd) return kInputPastEnd;
  } while (c == ' ');
  form = c == '"' ? FieldForm::kQuoted : FieldForm::kUnquoted;
  if (form == FieldForm::kQuoted) {
    while ((c = next()) != kEnd && c != '"') {
      if (c != 0 && !keep(field, c)) return kIllegalFunctionCall;
    }
    if (c == kEnd) return 0;
    while ((c = next()) == ' ') {
    }
    // One separator goes with the quoted field. After "AB" 12 the 1 is given back and starts the
    // next field.
    if (IsLineEnd(c)) {
      partnerOf(c);
    } else if (c != kEnd && c != ',') {
      giveBack();
    }
    return 0;
  }
  std::string raw;
  for (; c != kEnd && c != ','; c = next()) {
    if (IsLineEnd(c)) {
      partnerOf(c);
      break;
    }
    if (c == 0) continue;
    if (!keep(raw, c)) return kIllegalFunctionCall;
  }
  std::size_t first = 0;
  while (first < raw.size() && (raw[first] == ' ' || raw[first] == '\t')) ++first;
  // A tab followed by "A"B yields A; what follows the second quote is dropped.
  if (first < raw.size() && raw[first] == '"') {
    form = FieldForm::kInnerQuote;
    const std::size_t close = raw.find('"', first + 1);
    field =
        raw.substr(first + 1, close == std::string::npos ? std::string::npos : close - first - 1);
    return 0;
  }
  // Only spaces are cut here, so a trailing tab stays.
  std::size_t last = raw.size();
  while (last > first && raw[last - 1] == ' ') --last;
  field = raw.substr(first, last - first);
  return 0;
}

int ReferenceReader::readLine(std::string& line) {
  line.clear();
  int c = next();
  if (c == kEnd) return kInputPastEnd;
  for (; c != kEnd; c = next()) {
    if (IsLineEnd(c)) {
      partnerOf(c);
      return 0;
    }
    // Zero bytes are skipped and do not count towards the limit.
    if (c != 0 && !keep(line, c)) return kIllegalFunctionCall;
  }
  return 0;
}

}  // namespace kestramo::fuzz
