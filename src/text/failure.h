// The one failure type of the program. Every primitive that cannot do its
// job throws a Failure carrying the board's failure number; the operation is
// abandoned and only the two failure handlers of the run catch it.
#ifndef KESTRAMO_TEXT_FAILURE_H_
#define KESTRAMO_TEXT_FAILURE_H_

#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "text/status.h"

namespace kestramo {

enum FailureNumber : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kSubscriptOutOfRange = 9,
  kDivisionByZero = 11,
  kTypeMismatch = 13,
  kOutOfStringSpace = 14,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

class Failure : public std::exception {
 public:
  explicit Failure(int number) noexcept : number_(number) {}
  // A failure whose cause is known in plain words ("a name part longer than
  // 8 characters"); the console never shows it, the diagnostic line does.
  Failure(int number, std::string reason)
      : number_(number),
        detail_(std::make_shared<const Status>(number, std::string(), std::move(reason))) {}
  // A refusal of the host, with its host path and reason.
  explicit Failure(Status refusal)
      : number_(refusal.failure()), detail_(std::make_shared<const Status>(std::move(refusal))) {}
  int number() const noexcept { return number_; }
  // Empty when the failure came without a known cause.
  const std::string& reason() const noexcept { return detail().reason(); }
  // Empty unless the host refused: the file it refused, as it spells it.
  const std::string& hostPath() const noexcept { return detail().hostPath(); }
  const char* what() const noexcept override { return "board failure"; }

 private:
  const Status& detail() const noexcept {
    static const Status kNone;
    return detail_ ? *detail_ : kNone;
  }
  int number_;
  // Shared, so that copying the exception cannot throw.
  std::shared_ptr<const Status> detail_;
};

// The one ladder of every handler: body's result, or, when it fails, what
// handler makes of the failure. Memory that runs out (std::bad_alloc, or a
// std::length_error for a text too long to make) is the board's own
// failure 14, without a reason, so that every program words it as it words
// its other failures. Failure(kOutOfStringSpace) itself allocates nothing.
template <typename Body, typename Handler>
auto handleFailures(Body&& body, Handler&& handler) -> decltype(body()) {
  try {
    return body();
  } catch (const Failure& failure) {
    return handler(failure);
  } catch (const std::bad_alloc&) {
    return handler(Failure(kOutOfStringSpace));
  } catch (const std::length_error&) {
    return handler(Failure(kOutOfStringSpace));
  }
}

// body's result, with memory that runs out thrown as failure 14.
template <typename Body>
auto outOfMemoryAsFailure(Body&& body) -> decltype(body()) {
  return handleFailures(std::forward<Body>(body),
                        [](const Failure& failure) -> decltype(body()) { throw failure; });
}

}  // namespace kestramo

#endif  // KESTRAMO_TEXT_FAILURE_H_
