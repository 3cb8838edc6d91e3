// A plain reader of fields and lines: one byte at a time, straight from the
// board's byte rules, with no buffer and no fast paths. The fuzz targets
// compare the real readers with it, so that a fast path that drifts from
// the rules shows up as a difference.
#ifndef KESTRAMO_FUZZ_CHECKS_REFERENCE_H_
#define KESTRAMO_FUZZ_CHECKS_REFERENCE_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace kestramo::fuzz {

class ReferenceReader {
 public:
  explicit ReferenceReader(std::string_view data) : data_(data) {}

  enum class FieldForm {
    kUnquoted,
    kQuoted,      // began with a double quote
    kInnerQuote,  // unquoted, but a quote followed its leading blanks and tabs
  };
  // Each read returns 0 and sets the item, or returns the failure number
  // (5 or 62).
  int readField(std::string& field, FieldForm& form);
  int readLine(std::string& line);
  bool atEndOfData();

 private:
  static constexpr int kEnd = -1;
  int next();
  void giveBack() { --position_; }
  void partnerOf(int lineEnd);
  bool keep(std::string& item, int byte);

  std::string_view data_;
  std::size_t position_ = 0;
  bool end_ = false;
};

}  // namespace kestramo::fuzz

#endif  // KESTRAMO_FUZZ_CHECKS_REFERENCE_H_
