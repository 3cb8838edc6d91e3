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
#include "text/text_ops.h"

namespace kestramo {

// Bytes asked of the host per read. The readers' behaviour does not depend
// on it; a large block keeps the system calls few.
inline constexpr std::size_t kInputReadSize = 64 * 1024;
// The longest field or line: a text keeps room for one terminating byte.
inline constexpr std::size_t kMaxItemLength = kMaxTextLength - 1;

// A loan of the bytes a channel has read from the host and not yet taken,
// for a reader that finds whole lines in them itself: valid until the next
// call on the channel. Empty at the end of the data.
class BufferedBytes {
 public:
  const char* begin() const { return begin_; }
  const char* end() const { return end_; }
  bool empty() const { return begin_ == end_; }
  std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }
  // The first count bytes are read. They must be whole lines, their line
  // ends included, that readLine would have given unchanged.
  void take(std::size_t count);

 private:
  friend class InputChannels;
  BufferedBytes(const char* begin, const char* end, std::size_t* position)
      : begin_(begin), end_(end), position_(position) {}
  const char* begin_;
  const char* end_;
  std::size_t* position_;  // the channel's, or nullptr when empty
};

class InputChannels {
 public:
  explicit InputChannels(FileSystem& files);
  ~InputChannels();

  // Failures 52, 53, 55, 64, 67, 68, 70, 75, 76.
  void openForInput(std::string_view name, int channel);
  // The same, but the host's refusal 53 is returned instead of raised when
  // the host finds no such file, for a caller to whom a missing file is no
  // failure; success when the file was opened.
  Status openIfFound(std::string_view name, int channel);
  // Reads a file the caller opened itself (a day log from the command line,
  // a member of an archive) on channel, as if openForInput had opened it.
  // Failures 52 and 55.
  void openFile(std::unique_ptr<InputFile> file, int channel);
  // Failures 5, 52, 62, and a read refused by the host (75 or 70). On 5 (an
  // item above 32766 bytes) the bytes up to the first one that does not fit
  // are consumed; the rest of the item stays to be read.
  std::string readField(int channel);
  // As readField. Fills line (reusing its storage) with the next line; its
  // contents mean nothing after a failure.
  void readLine(int channel, std::string& line);
  std::string readLine(int channel);
  // At most kInputReadSize bytes, without reading from the host. Failure
  // 52 only.
  BufferedBytes buffered(int channel);
  // The line of the file the next byte of readField or readLine stands on,
  // from 1, so that a failure can name the line it met; the lines taken
  // from buffered() are not counted. Failure 52 only.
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
  // The file open on the channel as the host spells it; empty when none is.
  std::string hostPath(int channel) const;

 private:
  struct FileChannel;
  FileChannel& open(int channel);
  // The host's refusal of the open is returned; the other failures are
  // raised.
  Status openChannel(std::string_view name, int channel);
  FileSystem& files_;
  OutputConflict outputConflict_;
  std::array<std::unique_ptr<FileChannel>, 256> channels_;
};

}  // namespace kestramo

#endif  // KESTRAMO_IO_INPUT_H_
