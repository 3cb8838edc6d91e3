#include "io/input.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "io/board_name.h"
#include "text/failure.h"
#include "text/text_ops.h"

namespace kestramo {

namespace {

constexpr int kEnd = -1;

// The first byte of [p, end) that the line reader cannot simply copy: a
// line end, a zero byte or a byte 26. A plain scan: this reader takes the
// configuration and the reference reading of the day logs, while the
// nightly run's logs are scanned by the fast reader's vector scans.
const char* findLineStop(const char* p, const char* end) {
  return std::find_if(p, end, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == '\r' || byte == '\n' || byte == '\0' || byte == kEndOfFileMark;
  });
}

// A run of zero bytes can be a sparse file's hole of gigabytes, so it is
// passed over 32 bytes at a time, in words any compiler reads at once.
const char* skipZeros(const char* p, const char* end) {
  constexpr std::size_t kStep = 4 * sizeof(std::uint64_t);
  while (static_cast<std::size_t>(end - p) >= kStep) {
    std::uint64_t words[4];
    std::memcpy(words, p, kStep);
    if ((words[0] | words[1] | words[2] | words[3]) != 0) break;
    p += kStep;
  }
  return std::find_if(p, end, [](char c) { return c != '\0'; });
}

void collect(std::string& item, int byte) {
  if (item.size() == kMaxItemLength) throw Failure(kIllegalFunctionCall);
  item.push_back(static_cast<char>(byte));
}

// Leading blanks and tabs go. A quote then left in front can only have
// stood behind a tab: the field is what it quotes.
std::string cleanUnquoted(std::string_view field) {
  const std::size_t first = field.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::string();
  field.remove_prefix(first);
  if (field.front() == '"') {
    field.remove_prefix(1);
    return std::string(field.substr(0, field.find('"')));
  }
  return std::string(field.substr(0, field.find_last_not_of(' ') + 1));
}

}  // namespace

struct InputChannels::FileChannel {
  std::string resolvedName;
  std::unique_ptr<InputFile> file;
  std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kInputReadSize);
  std::size_t valid = 0;
  std::size_t position = 0;
  bool endOfData = false;
  int lineEnds = 0;  // read by the field and line readers

  // Makes at least one byte available at position; false at the physical end.
  bool fill() {
    if (endOfData) return false;
    if (position < valid) return true;
    std::size_t count = 0;
    if (Status read = file->read(buffer.get(), kInputReadSize, count); !read.ok()) {
      throw Failure(std::move(read));
    }
    assert(count <= kInputReadSize);
    if (count == 0) {
      endOfData = true;
      return false;
    }
    valid = count;
    position = 0;
    return true;
  }

  // A byte 26 is left in place, so it is met again by nobody: endOfData
  // stays set from then on.
  int nextByte() {
    if (!fill()) return kEnd;
    const unsigned char c = static_cast<unsigned char>(buffer[position]);
    if (c == kEndOfFileMark) {
      endOfData = true;
      return kEnd;
    }
    ++position;
    return c;
  }

  void giveBack() {
    assert(position > 0);
    --position;
  }

  void consumeLineEnd(int first) {
    ++lineEnds;
    const int c = nextByte();
    if (c != kEnd && !CompletesLineEnd(first, c)) giveBack();
  }

  void readQuoted(std::string& field) {
    // The line ends inside the quotes belong to the text, but they are
    // lines of the file all the same, paired by the same rule.
    int unpaired = kEnd;
    for (int c; (c = nextByte()) != '"';) {
      if (c == kEnd) return;  // an open quote ends with the data, silently
      if (IsLineEnd(c) && !CompletesLineEnd(unpaired, c)) {
        ++lineEnds;
        unpaired = c;
      } else {
        unpaired = kEnd;
      }
      if (c != 0) collect(field, c);
    }
    for (;;) {
      const int c = nextByte();
      if (c == ' ') continue;
      if (IsLineEnd(c))
        consumeLineEnd(c);
      else if (c != kEnd && c != ',')
        giveBack();
      return;
    }
  }

  void collectUnquoted(int c, std::string& field) {
    for (; c != kEnd; c = nextByte()) {
      if (c == ',') return;
      if (IsLineEnd(c)) {
        consumeLineEnd(c);
        return;
      }
      if (c != 0) collect(field, c);
    }
  }

  // Copies n plain bytes from the buffer; past the limit, the bytes up to
  // and including the one that does not fit are consumed and 5 is raised.
  void appendPlain(std::string& line, const char* bytes, std::size_t n) {
    if (line.size() + n > kMaxItemLength) {
      const std::size_t fits = kMaxItemLength - line.size();
      line.append(bytes, fits);
      position += fits + 1;
      throw Failure(kIllegalFunctionCall);
    }
    line.append(bytes, n);
    position += n;
  }

  // Takes whole runs of plain bytes from the buffer; only a line end, a
  // zero byte or a byte 26 needs a decision.
  void readLine(std::string& line) {
    line.clear();
    if (nextByte() == kEnd) throw Failure(kInputPastEnd);
    giveBack();
    while (fill()) {
      const char* begin = buffer.get() + position;
      const char* end = buffer.get() + valid;
      const char* stop = findLineStop(begin, end);
      if (stop != begin) appendPlain(line, begin, static_cast<std::size_t>(stop - begin));
      if (stop == end) continue;
      const unsigned char c = static_cast<unsigned char>(*stop);
      if (c == kEndOfFileMark) {
        endOfData = true;
        return;
      }
      ++position;
      if (IsLineEnd(c)) {
        consumeLineEnd(c);
        return;
      }
      // A zero byte is dropped, and so is the run it begins (a sparse
      // file's hole) in one step.
      position = static_cast<std::size_t>(skipZeros(buffer.get() + position, end) - buffer.get());
    }
  }
};

InputChannels::InputChannels(FileSystem& files) : files_(files) {}

InputChannels::~InputChannels() { closeAll(); }

InputChannels::FileChannel& InputChannels::open(int channel) {
  if (channel < 1 || channel > 255 || !channels_[channel]) throw Failure(kBadFileNameOrNumber);
  return *channels_[channel];
}

bool InputChannels::isOpen(int channel) const {
  return channel >= 1 && channel <= 255 && channels_[channel] != nullptr;
}

std::string InputChannels::hostPath(int channel) const {
  return isOpen(channel) ? channels_[channel]->file->hostPath() : std::string();
}

void InputChannels::openForInput(std::string_view name, int channel) {
  if (Status open = openChannel(name, channel); !open.ok()) throw Failure(std::move(open));
}

Status InputChannels::openIfFound(std::string_view name, int channel) {
  Status open = openChannel(name, channel);
  if (!open.ok() && open.failure() != kFileNotFound) throw Failure(std::move(open));
  return open;
}

Status InputChannels::openChannel(std::string_view name, int channel) {
  if (channel < 0 || channel > 255 || name.empty()) throw Failure(kBadFileNameOrNumber);
  BoardName board = resolveInputName(name, files_.workingDirectory(), files_.driveMap());
  if (channel == 0) throw Failure(kBadFileNameOrNumber);
  if (channels_[channel]) throw Failure(kFileAlreadyOpen);
  if (outputConflict_ && outputConflict_(channel, board.resolved)) {
    throw Failure(kFileAlreadyOpen);
  }
  auto opened = std::make_unique<FileChannel>();
  if (Status open = files_.openInput(board.hostPath, opened->file); !open.ok()) return open;
  opened->resolvedName = std::move(board.resolved);
  channels_[channel] = std::move(opened);
  return Status();
}

void InputChannels::openFile(std::unique_ptr<InputFile> file, int channel) {
  if (channel < 1 || channel > 255 || !file) throw Failure(kBadFileNameOrNumber);
  if (channels_[channel]) throw Failure(kFileAlreadyOpen);
  auto opened = std::make_unique<FileChannel>();
  opened->resolvedName = file->hostPath();
  opened->file = std::move(file);
  channels_[channel] = std::move(opened);
}

std::string InputChannels::readField(int channel) {
  FileChannel& in = open(channel);
  int c;
  do {
    c = in.nextByte();
    if (c == kEnd) throw Failure(kInputPastEnd);
  } while (c == ' ');
  std::string field;
  if (c == '"') {
    in.readQuoted(field);
    return field;
  }
  in.collectUnquoted(c, field);
  return cleanUnquoted(field);
}

void InputChannels::readLine(int channel, std::string& line) { open(channel).readLine(line); }

void BufferedBytes::take(std::size_t count) {
  assert(count <= static_cast<std::size_t>(end_ - begin_));
  if (count != 0) *position_ += count;
}

BufferedBytes InputChannels::buffered(int channel) {
  FileChannel& in = open(channel);
  if (in.endOfData) return BufferedBytes(nullptr, nullptr, nullptr);
  const char* buffer = in.buffer.get();
  return BufferedBytes(buffer + in.position, buffer + in.valid, &in.position);
}

std::string InputChannels::readLine(int channel) {
  std::string line;
  readLine(channel, line);
  return line;
}

int InputChannels::lineNumber(int channel) { return open(channel).lineEnds + 1; }

bool InputChannels::atEndOfData(int channel) {
  FileChannel& in = open(channel);
  if (in.nextByte() == kEnd) return true;
  in.giveBack();
  return false;
}

void InputChannels::closeInput(int channel) {
  if (!isOpen(channel)) return;
  // The channel is free even when the host refuses the close.
  std::unique_ptr<FileChannel> closing = std::move(channels_[channel]);
  if (Status closed = closing->file->close(); !closed.ok()) throw Failure(std::move(closed));
}

void InputChannels::closeAll() noexcept {
  for (auto& channel : channels_) {
    if (channel) (void)channel->file->close();
    channel.reset();
  }
}

}  // namespace kestramo
