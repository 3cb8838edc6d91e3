// Numbered input channels and the two ways of reading them: fields
// (FieldReader, for KESTRAMO.DAT) and lines (LineReader, for the day logs).
// The readers keep no state between calls but the channel's read position,
// so a group of reads behaves like the same number of single reads.
#ifndef KESTRAMO_IO_INPUT_H_
#define KESTRAMO_IO_INPUT_H_

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/platform.h"

namespace kestramo {

// Bytes asked of the host per read. The readers' behaviour does not depend
// on it; a large block keeps the system calls few.
inline constexpr std::size_t kInputReadSize = 64 * 1024;

class InputChannels {
 public:
  explicit InputChannels(FileSystem& files);
  ~InputChannels();

  // Failures 52, 53, 55, 64, 67, 68, 70, 75, 76.
  void openForInput(std::string_view name, int channel);
  // Failures 5, 52, 62, and a read refused by the host (75 or 70). On 5 (an
  // item above 32766 bytes) the bytes up to the first one that does not fit
  // are consumed; the rest of the item stays to be read.
  std::string readField(int channel);
  // As readField. Fills line (reusing its storage) with the next line; its
  // contents mean nothing after a failure.
  void readLine(int channel, std::string& line);
  std::string readLine(int channel);
  // Takes, without reading from the host, the lines that readLine would
  // give next as long as they lie whole in the buffer and need none of its
  // decisions (see plainLinesLength): their bytes, line ends included, valid
  // until the next read, end test or close on the channel. Every carriage
  // return and line feed in them ends a line, and the other one of the pair
  // directly after it belongs to that line end. Empty when the next line
  // needs atEndOfData and readLine.
  // Failure 52 only.
  std::string_view takeBufferedText(int channel);
  // The same run, copied to target (see copyPlainLines) as it is found, for
  // a reader on another core; target is aligned to kCopyAlignment and has
  // room for bufferedBytes. Gives the run's length.
  // Failure 52 only.
  std::size_t copyBufferedText(int channel, char* target);
  // The bytes read from the host and not yet taken: 0 at the end of the
  // data, at most kInputReadSize.
  // Failure 52 only.
  std::size_t bufferedBytes(int channel);
  // The line of the file the next byte of readField or readLine stands on,
  // from 1, so that a failure can name the line it met; the lines taken
  // from the buffer directly are not counted. Failure 52 only.
  int lineNumber(int channel);
  // True when no byte is left. Failure 52 when the channel is not open.
  bool atEndOfData(int channel);
  // A channel that is not open is ignored. Failure 75 (or 70) on a refused close.
  void closeInput(int channel);
  // Closes every open channel, ignoring refusals; used when the run ends.
  void closeAll() noexcept;

  // Channel numbers are shared with the output channels. The output side
  // answers true when it holds the channel number, or holds the resolved
  // name open for writing; the open then fails with 55.
  using OutputConflict = std::function<bool(int channel, std::string_view resolvedName)>;
  void setOutputConflict(OutputConflict conflict) { outputConflict_ = std::move(conflict); }
  // For the output side's own check of a shared channel number.
  bool isOpen(int channel) const;

 private:
  struct FileChannel;
  FileChannel& open(int channel);
  FileSystem& files_;
  OutputConflict outputConflict_;
  std::array<std::unique_ptr<FileChannel>, 256> channels_;
};

}  // namespace kestramo

#endif  // KESTRAMO_IO_INPUT_H_
