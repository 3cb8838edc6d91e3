// The property of the store fuzz target: a store's rows, as hostile as
// bytes can make them, through every report. Apart from checks.h because it
// needs the history library, which a build without SQLite does not have.
#ifndef KESTRAMO_FUZZ_CHECKS_STORE_H_
#define KESTRAMO_FUZZ_CHECKS_STORE_H_

#include <string>
#include <string_view>

namespace kestramo::fuzz {

// One row a line: its table's letter (d day, o door_day, h hour_day) and its
// columns separated by '|', in the schema's order. A column is text unless
// it starts with i (an integer, its digits saturating at the 64-bit
// bounds), r (a real), b (a blob of the bytes after it) or t (text of the
// bytes after it). Rows the schema's key or NOT NULL refuse are left out;
// its checks are not applied, as a store written by another program need
// not have obeyed them.
//
// The store's check (checkStoredValues) passes it or refuses it with a
// reason. Every report (the page, CSV, JSON, the bulletins' counts) runs on
// it either way, without undefined behaviour; on a store that passed, every
// report completes, the page is UTF-8 without control bytes but line ends
// and holds no element but the renderer's own, the CSV reads back as six
// fields a record with a day's count in the last, and the JSON is UTF-8
// with its controls escaped.
std::string checkStoreReports(std::string_view input);

}  // namespace kestramo::fuzz

#endif  // KESTRAMO_FUZZ_CHECKS_STORE_H_
