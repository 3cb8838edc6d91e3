/*
 * Turns a failure into text for people: diagnosticLine joins the parts of a Diagnostic into one
 * line, and failureMeaning supplies words for a failure number. The two do not call each other; a
 * caller can put the words into the reason before the line is built.
 */
#include "run/diagnostic.h"

#include "text/failure.h"
#include "text/shown_text.h"

namespace kestramo {

std::string diagnosticLine(const Diagnostic& d) {
  std::string line = "kestramo: " + d.whatFailed + ": ";
  // The board name has a fixed place in the line, so an empty one shows as a pair of quotes, while
  // an empty path or error drops out with its parentheses.
  line += d.boardName.empty() ? "\"\"" : d.boardName;
  if (!d.hostPath.empty()) line += " (" + d.hostPath + ")";
  line += ": " + d.reason;
  if (!d.error.empty()) line += " (" + d.error + ")";
  // Escaping comes last, over the joined line, so that no part can slip past it.
  return shownSafely(line);
}

std::string failureMeaning(int failure) {
  switch (failure) {
    case kIllegalFunctionCall:
      return "a text beyond its limits";
    case kOverflow:
      return "a number beyond the board's range";
    case kSubscriptOutOfRange:
      return "an index outside its table";
    case kDivisionByZero:
      return "a division by zero";
    case kTypeMismatch:
      return "a number with a suffix that does not fit it";
    case kOutOfStringSpace:
      return "out of memory";
    case kBadFileNameOrNumber:
      return "a bad file name or channel";
    case kFileNotFound:
      return "the file does not exist";
    case kFileAlreadyOpen:
      return "the file is already open";
    case kDiskFull:
      return "the disk is full";
    case kInputPastEnd:
      return "the file ends too early";
    case kBadFileName:
      return "a name the board does not accept";
    case kTooManyFiles:
      return "too many open files";
    case kDeviceUnavailable:
      return "the drive is not available";
    case kPermissionDenied:
      return "the file is locked";
    case kPathFileAccessError:
      return "access refused";
    case kPathNotFound:
      return "a directory of the path does not exist";
    default:
      return "failure " + std::to_string(failure);
  }
}

}  // namespace kestramo
