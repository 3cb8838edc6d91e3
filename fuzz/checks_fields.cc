/*
 * Compares the program's field reader and configuration loader with a plain model built on
 * ReferenceReader, both given the same bytes. checkFieldsAndConfiguration splits off the read
 * size, then compareFields walks the fields one by one and compareConfiguration loads the whole
 * file and shows its door list. A failure is a result like any other: both sides must end with the
 * same number, and after a matching failure the values are not compared. visible() turns raw bytes
 * into text fit for a report.
 */
#include <string>
#include <vector>

#include "checks.h"
#include "checks_reference.h"
#include "checks_support.h"
#include "config/configuration.h"
#include "io/console.h"
#include "io/input.h"
#include "platform/memory/memory_platform.h"
#include "text/failure.h"
#include "text/numbers.h"
#include "text/text_ops.h"

namespace kestramo::fuzz {

// The limit counts input bytes, so the result can be four times as long, plus the note on the full
// size. A backslash is escaped too, as \x5c, so an escape in a report cannot be mistaken for the
// same characters in the input.
std::string visible(std::string_view bytes, std::size_t limit) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
    // Unsigned, so that c >> 4 stays within 0 to 15; a negative char would index before the
    // digits.
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c >= 32 && c < 127 && c != '\\') {
      out += static_cast<char>(c);
    } else {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  if (bytes.size() > limit) out += "...(" + std::to_string(bytes.size()) + " bytes)";
  return out;
}

namespace {

// What readConfiguration must make of the file, worked out from the plain
// reader's fields: 0 and the configuration, or the failure number.
int expectedConfiguration(std::string_view data, StatsConfig& config) {
  ReferenceReader reader(data);
  std::string field;
  ReferenceReader::FieldForm form{};
  // The order here is the order of the fields in the file.
  std::string* texts[] = {&config.headerLine1, &config.headerLine2, &config.logDirectory,
                          &config.doorBulletinFile, &config.timeBulletinFile};
  for (std::string* text : texts) {
    // A failure leaves config partly filled; the caller compares failure numbers first and then
    // leaves the values alone.
    if (int failure = reader.readField(*text, form)) return failure;
  }
  try {
    for (int i = 1; i <= 7; ++i) {
      if (int failure = reader.readField(field, form)) return failure;
      std::string& code = config.colourCodes[static_cast<std::size_t>(i)];
      code = "|";
      // The field goes through a number and back, so the code holds the number's own spelling and
      // not the file's. Trimming keeps a blank from standing between the bar and the digits: 14
      // gives "|14".
      code += TrimLeadingBlanks(NumberText(ParseNumber(field)));
    }
  } catch (const Failure& failure) {
    // readField returns its failures while the number conversion throws them; both end up as the
    // same kind of result.
    return failure.number();
  }
  int doors = 0;
  while (!reader.atEndOfData()) {
    // Counted before anything is read: doors 1 to 99 fit, and data left after the 99th fails here
    // without a look at the next record's fields.
    if (++doors == 100) return kSubscriptOutOfRange;
    DoorRecord& door = config.doorTable[static_cast<std::size_t>(doors)];
    if (int failure = reader.readField(door.programFileName, form)) return failure;
    if (int failure = reader.readField(door.displayName, form)) return failure;
    // Any dot counts as an extension: LORD becomes LORD.BAT, LORD.EXE stays, and an empty name
    // becomes ".BAT".
    if (door.programFileName.find('.') == std::string::npos) door.programFileName += ".BAT";
  }
  config.doorCount = static_cast<float>(doors);
  return 0;
}

// Each comparison gets a board of its own, so the reading position and open handles of one cannot
// affect another.
MemoryPlatform boardWith(std::string_view data, std::size_t readChunk) {
  MemoryPlatform platform;
  platform.files.addFile("/KESTRAMO.DAT", std::string(data));
  platform.files.setReadChunk(readChunk);
  return platform;
}

// Every field the real reader gives, read one after another to the first
// failure, against the plain reader's; and the field rules themselves.
std::string compareFields(std::string_view data, std::size_t readChunk) {
  MemoryPlatform platform = boardWith(data, readChunk);
  InputChannels inputs(platform.files);
  inputs.openForInput("KESTRAMO.DAT", 1);
  ReferenceReader reference(data);
  // There is no test for the end of the data: the loop ends at a difference or at a failure, so
  // running out of fields must show up as the same failure number in both readers.
  for (int n = 1;; ++n) {
    std::string expected;
    ReferenceReader::FieldForm form{};
    const int expectedFailure = reference.readField(expected, form);
    int failure = 0;
    std::string field;
    try {
      field = inputs.readField(1);
    } catch (const Failure& f) {
      failure = f.number();
    }
    const std::string where = "field " + std::to_string(n) + ": ";
    // Tested before the text, because after a throw the field is still empty and would give a
    // misleading report.
    if (failure != expectedFailure) {
      return where + "failure " + std::to_string(failure) + ", expected " +
             std::to_string(expectedFailure);
    }
    if (failure != 0) return std::string();
    if (field != expected)
      return where + "[" + visible(field) + "] expected [" + visible(expected) + "]";
    if (field.find('\0') != std::string::npos) return where + "holds a zero byte";
    using Form = ReferenceReader::FieldForm;
    // A form that is neither kUnquoted nor kQuoted falls under both this rule and the one on CR
    // and LF below.
    if (form != Form::kUnquoted && field.find('"') != std::string::npos) {
      return where + "a quote inside a quoted field";
    }
    // Outside quotes every CR and LF ends the field.
    if (form != Form::kQuoted && field.find_first_of("\r\n") != std::string::npos) {
      return where + "unquoted field holds a CR or LF: " + visible(field);
    }
    if (form == Form::kUnquoted && !field.empty() &&
        (field.back() == ' ' || field.front() == ' ' || field.front() == '\t')) {
      return where + "blanks around an unquoted field kept";
    }
  }
}

std::string compareConfiguration(std::string_view data, std::size_t readChunk) {
  StatsConfig expected;
  const int expectedFailure = expectedConfiguration(data, expected);
  MemoryPlatform platform = boardWith(data, readChunk);
  InputChannels inputs(platform.files);
  StatsConfig config;
  std::string currentFileName;
  int failure = 0;
  bool headerPrepared = false;
  try {
    readConfiguration(inputs, config, currentFileName, [&] { headerPrepared = true; });
  } catch (const Failure& f) {
    failure = f.number();
  }
  // Tested ahead of the failure, so the name has to be set even when the reading breaks off.
  if (currentFileName != "KESTRAMO.DAT") return "currentFileName is " + visible(currentFileName);
  if (failure != expectedFailure) {
    return "configuration failure " + std::to_string(failure) + ", expected " +
           std::to_string(expectedFailure);
  }
  if (failure != 0) return std::string();
  // Asked only after a successful read, since a failure may come before the callback's turn.
  if (!headerPrepared) return "the bulletin header was never prepared";
  if (config.headerLine1 != expected.headerLine1 || config.headerLine2 != expected.headerLine2 ||
      config.logDirectory != expected.logDirectory ||
      config.doorBulletinFile != expected.doorBulletinFile ||
      config.timeBulletinFile != expected.timeBulletinFile) {
    return "a text setting differs";
  }
  for (int i = 1; i <= 7; ++i) {
    const std::string& code = config.colourCodes[static_cast<std::size_t>(i)];
    // A size below 2 would be a bar without a number.
    if (code != expected.colourCodes[static_cast<std::size_t>(i)] || code.size() < 2 ||
        code.find(' ') != std::string::npos) {
      return "colour code " + std::to_string(i) + " is " + visible(code);
    }
  }
  if (config.doorCount != expected.doorCount || config.doorCount > 99) {
    return "doorCount " + std::to_string(config.doorCount) + ", expected " +
           std::to_string(expected.doorCount);
  }
  for (int k = 1; k <= static_cast<int>(config.doorCount); ++k) {
    const DoorRecord& door = config.doorTable[static_cast<std::size_t>(k)];
    const DoorRecord& want = expected.doorTable[static_cast<std::size_t>(k)];
    // The model leaves searchName unset, so it is worked out here from the program name, which the
    // same condition has just matched.
    if (door.programFileName != want.programFileName || door.displayName != want.displayName ||
        door.searchName != UpperCase(door.programFileName) || door.usageCount != 0) {
      return "door " + std::to_string(k) + " is [" + visible(door.programFileName) + "] [" +
             visible(door.displayName) + "]";
    }
  }

  Console console(platform);
  showDoorList(console, inputs, config);
  console.finish();
  const std::string total = "Total Number of Doors: " + NumberText(config.doorCount) + " \r\n\r\n";
  if (!endsWith(platform.screenOutput.output, total)) {
    // Shows the last 60 bytes; without the size test the unsigned subtraction would wrap on a
    // shorter output.
    return "door list ends in " +
           visible(platform.screenOutput.output.substr(
               platform.screenOutput.output.size() > 60 ? platform.screenOutput.output.size() - 60
                                                        : 0));
  }
  // Checked after the door list and not straight after the configuration, because the list is
  // given the same channels.
  if (platform.files.openHandles() != 0) return "KESTRAMO.DAT left open after the door list";
  return std::string();
}

}  // namespace

std::string checkFieldsAndConfiguration(std::string_view input) {
  if (input.empty()) return std::string();
  // Gives 0 to 63, so a byte of 64 again means no limit.
  const std::size_t readChunk = static_cast<unsigned char>(input[0]) % 64;
  const std::string_view data = input.substr(1);
  if (std::string problem = compareFields(data, readChunk); !problem.empty()) return problem;
  return compareConfiguration(data, readChunk);
}

}  // namespace kestramo::fuzz
