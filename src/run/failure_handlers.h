// The two failure handlers: what the console shows for each failure number.
// Neither returns into the failed operation; the phase that caught the
// failure ends the run after the handler has written its message.
#ifndef KESTRAMO_RUN_FAILURE_HANDLERS_H_
#define KESTRAMO_RUN_FAILURE_HANDLERS_H_

#include <string>

#include "io/console.h"

namespace kestramo {

// Active while KESTRAMO.DAT is read: its own message for a missing file.
void configFailureHandler(Console& console, int failure, const std::string& currentFileName);

// Active from the first day log on. A missing day log never reaches it: the
// day loop reports that with missingLogMessage and goes on.
void logFailureHandler(Console& console, int failure, const std::string& currentFileName);

void missingLogMessage(Console& console, const std::string& logFileName);

}  // namespace kestramo

#endif  // KESTRAMO_RUN_FAILURE_HANDLERS_H_
