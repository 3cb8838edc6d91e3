// Bulletin files on numbered output channels: width 255 (no limit), an 8-bit
// column counter, CR LF line ends, a 512-byte block buffer. A bulletin is
// built in a temporary file and replaces its target only when its channel is
// closed normally, so a failed run never leaves a cut bulletin behind.
#ifndef KESTRAMO_IO_REPORT_WRITER_H_
#define KESTRAMO_IO_REPORT_WRITER_H_

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace kestramo {

inline constexpr std::size_t kReportBlockSize = 512;

class ReportWriter {
 public:
  explicit ReportWriter(FileSystem& files);
  ~ReportWriter();

  // Failures 52 (also a channel outside 1..255), 55 (channel in use), 64,
  // 67, 68, 70, 75, 76; the channel stays free after a failure.
  void openForOutput(std::string_view name, int channel);
  // The same for a file the host names itself (a path from a command line),
  // which the board's name rules do not apply to: 52, 55, 67, 70, 75, 76.
  void openHostOutput(const HostPath& path, int channel);
  // Holds the directories of the bulletins named (see FileSystem::
  // lockOutputs) while it lives. Failure 70 when another run kept them for
  // the whole wait; a name that cannot be resolved is left to its own open.
  std::unique_ptr<OutputLock> lockOutputs(const std::vector<std::string>& names);
  // Each print operation: failure 52 for a channel that is not open; 61, 70
  // or 75 when a block write fails, after which the file is dropped (its
  // target unchanged) and the channel is free.
  void printText(int channel, std::string_view text);
  void tabTo(int channel, int column);
  void endLine(int channel);
  // A device channel writes out its buffer here and at every endLine.
  void endRequest(int channel);
  // Writes out the buffer and makes the file the bulletin. Nothing happens
  // when the channel is not open. Failures 61, 70, 75.
  void closeChannel(int channel);
  // closeChannel for every open channel, lowest number first; a failure
  // leaves the later channels open.
  void closeAllChannels();
  // Drops every open channel's file, leaving each target as it was; used
  // when the run ends after a failure.
  void discardAll() noexcept;
  // How many opens have succeeded: a failure after an open is one of
  // writing, not of creating.
  int openCount() const { return opens_; }
  // The file open on the channel as the host spells it; empty when none is.
  std::string hostPath(int channel) const;

 private:
  struct OutputChannel;
  OutputChannel& open(int channel);
  void flush(OutputChannel& out);
  void fail(int channel, Status refusal);
  FileSystem& files_;
  std::array<std::unique_ptr<OutputChannel>, 256> channels_;
  int opens_ = 0;
};

}  // namespace kestramo

#endif  // KESTRAMO_IO_REPORT_WRITER_H_
