// The system calls that make a file last, seen as the program makes them
// (run under Wine): a replacement that forgets to flush, or a move given the
// wrong flags, shows here though every file reads back the same.
#ifndef KESTRAMO_TESTS_WINDOWS_CALL_WATCH_H_
#define KESTRAMO_TESTS_WINDOWS_CALL_WATCH_H_

#include <string>
#include <vector>

namespace kestramo::test_support {

// While one lives, every FlushFileBuffers and MoveFileExW of the program is
// noted, in order, as "flush" and "move FLAGS" (FLAGS the MOVEFILE_ names
// joined by '|'), and then made.
class WindowsCallWatch {
 public:
  WindowsCallWatch();
  ~WindowsCallWatch();
  WindowsCallWatch(const WindowsCallWatch&) = delete;
  WindowsCallWatch& operator=(const WindowsCallWatch&) = delete;
  std::vector<std::string> calls() const;
};

}  // namespace kestramo::test_support

#endif  // KESTRAMO_TESTS_WINDOWS_CALL_WATCH_H_
