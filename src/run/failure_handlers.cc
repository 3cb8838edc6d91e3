/*
 * Writes the console messages for failures and for a day log that was not found. The configuration
 * handler deals with a missing file itself and passes every other number to the log handler, which
 * picks a message by number. These functions only print; ending the run or going on is left to the
 * caller.
 */
#include "run/failure_handlers.h"

#include <cstdint>

#include "text/failure.h"

namespace kestramo {

namespace {

constexpr std::string_view kBell = "\x07";

}  // namespace

void configFailureHandler(Console& console, int failure, const std::string& currentFileName) {
  if (failure == kFileNotFound) {
    console.setColour(12, 0);
    console.printText(kBell);
    console.printText("Critical Error: KESTRAMO.DAT Not Found...Aborting");
    console.endLine();
    return;
  }
  logFailureHandler(console, failure, currentFileName);
}

void logFailureHandler(Console& console, int failure, const std::string& currentFileName) {
  console.setColour(12, 0);
  // Tested ahead of the endLine below, so this message starts without the extra line end that the
  // remaining ones get.
  if (failure == kInputPastEnd) {
    console.printText(kBell);
    console.printText("Critical Error: KESTRAMO.DAT Invalid...Consult KESTRAMO.DOC...Aborting");
    console.endLine();
    return;
  }
  console.endLine();
  console.printText(kBell);
  if (failure == kPathNotFound || failure == kBadFileName) {
    console.printText("Critical Error: ");
    console.printText(currentFileName);
    console.setColour(28, 0);
    console.printText("This File Cannot Be Created...Check Paths...Aborting");
    console.endLine();
    // Goes back to colour 12, as the second half of the message was written in 28.
    console.setColour(12, 0);
    return;
  }
  console.printText("Critical Error ");
  console.printNumber(static_cast<std::int16_t>(failure));
  console.printText(" has occurred...Aborting");
  console.endLine();
}

void missingLogMessage(Console& console, const std::string& logFileName) {
  console.setColour(12, 0);
  console.printText(logFileName);
  console.printText(" Not Found... Resuming");
  console.endLine();
}

}  // namespace kestramo
