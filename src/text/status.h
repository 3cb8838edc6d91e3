// The outcome of asking the host for something: success, or a refusal that
// holds together everything the diagnostic line will say of it, so that the
// reason cannot be lost or taken from another call on its way up.
#ifndef KESTRAMO_TEXT_STATUS_H_
#define KESTRAMO_TEXT_STATUS_H_

#include <string>
#include <utility>

namespace kestramo {

class [[nodiscard]] Status {
 public:
  // Success.
  Status() = default;
  // A refusal. failure is the board's number and never 0; hostPath is the
  // file as the host spells it (or the part of its path that could not be
  // found) and reason the host's words or plain ones; either may be empty.
  Status(int failure, std::string hostPath, std::string reason)
      : failure_(failure), hostPath_(std::move(hostPath)), reason_(std::move(reason)) {}

  bool ok() const { return failure_ == 0; }
  int failure() const { return failure_; }
  const std::string& hostPath() const { return hostPath_; }
  const std::string& reason() const { return reason_; }

 private:
  int failure_ = 0;
  std::string hostPath_;
  std::string reason_;
};

}  // namespace kestramo

#endif  // KESTRAMO_TEXT_STATUS_H_
