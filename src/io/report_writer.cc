/*
 * Each open channel owns a host file and a 512-byte buffer, and every print operation goes through
 * printText, which counts columns, fills the buffer and hands full blocks to flush. A channel must
 * be opened first; closeChannel then writes the rest and commits the file, while a failed write
 * goes through fail, which discards the file, frees the channel and throws. The slot in channels_
 * is the only record that a channel is open, so emptying it ends the channel.
 */
#include "io/report_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "io/board_name.h"
#include "text/failure.h"

namespace kestramo {

namespace {

constexpr int kChannelWidth = 255;

bool validChannel(int channel) { return channel >= 1 && channel <= 255; }

}  // namespace

struct ReportWriter::OutputChannel {
  int number = 0;
  std::unique_ptr<OutputFile> file;
  std::array<char, kReportBlockSize> buffer{};
  std::size_t used = 0;
  // Characters since the last carriage return, counted in 8 bits as the
  // board does: a line of 256 characters is back at column 0.
  std::uint8_t column = 0;
};

ReportWriter::ReportWriter(FileSystem& files) : files_(files) {}

ReportWriter::~ReportWriter() { discardAll(); }

// Both channel checks come before the name is resolved, so a bad or busy channel is reported ahead
// of any fault in the name.
void ReportWriter::openForOutput(std::string_view name, int channel) {
  if (!validChannel(channel)) throw Failure(kBadFileNameOrNumber);
  if (channels_[channel]) throw Failure(kFileAlreadyOpen);
  const BoardName board = resolveOutputName(name, files_.workingDirectory(), files_.driveMap());
  openHostOutput(board.hostPath, channel);
}

std::unique_ptr<OutputLock> ReportWriter::lockOutputs(const std::vector<std::string>& names) {
  std::vector<HostPath> paths;
  for (const std::string& name : names) {
    try {
      paths.push_back(
          resolveOutputName(name, files_.workingDirectory(), files_.driveMap()).hostPath);
    } catch (const Failure&) {
      // Its open fails in its turn, with the failure it always had.
    }
  }
  std::unique_ptr<OutputLock> lock;
  if (Status held = files_.lockOutputs(paths, lock); !held.ok()) throw Failure(std::move(held));
  return lock;
}

void ReportWriter::openHostOutput(const HostPath& path, int channel) {
  if (!validChannel(channel)) throw Failure(kBadFileNameOrNumber);
  if (channels_[channel]) throw Failure(kFileAlreadyOpen);
  // The slot is filled only after the host open succeeds, so a refusal leaves the channel free and
  // opens_ unchanged.
  auto out = std::make_unique<OutputChannel>();
  if (Status open = files_.openOutput(path, out->file); !open.ok()) {
    throw Failure(std::move(open));
  }
  out->number = channel;
  channels_[channel] = std::move(out);
  ++opens_;
}

void ReportWriter::printText(int channel, std::string_view text) {
  OutputChannel& out = open(channel);
  for (unsigned char byte : text) {
    if (byte >= 32) {
      ++out.column;
    } else if (byte == 13) {
      out.column = 0;
    }
  }
  // The buffer is flushed as soon as it is full, so there is room for at least one byte on each
  // pass. From an empty buffer, 1000 bytes write one block and leave 488 waiting.
  while (!text.empty()) {
    const std::size_t take = std::min(text.size(), kReportBlockSize - out.used);
    std::memcpy(out.buffer.data() + out.used, text.data(), take);
    out.used += take;
    text.remove_prefix(take);
    if (out.used == kReportBlockSize) flush(out);
  }
}

// Columns count from 1 and the counter from 0: column 300 becomes 45, then target 44. A target
// left of the counter starts a new line first, which also sets out.column to 0 for the subtraction
// below.
void ReportWriter::tabTo(int channel, int column) {
  OutputChannel& out = open(channel);
  int n = std::max(column, 0);
  if (n > kChannelWidth) n %= kChannelWidth;
  const int target = n == 0 ? 0 : n - 1;
  if (target < out.column) printText(channel, "\r\n");
  printText(channel, std::string(static_cast<std::size_t>(target - out.column), ' '));
}

void ReportWriter::endLine(int channel) {
  printText(channel, "\r\n");
  endRequest(channel);
}

void ReportWriter::endRequest(int channel) {
  OutputChannel& out = open(channel);
  if (out.file->isDevice()) flush(out);
}

void ReportWriter::closeChannel(int channel) {
  if (!validChannel(channel) || !channels_[channel]) return;
  OutputChannel& out = *channels_[channel];
  flush(out);
  // The slot is emptied before the throw, so the channel is free even when the commit fails.
  Status committed = out.file->commit();
  if (!committed.ok()) out.file->discard();
  channels_[channel].reset();
  if (!committed.ok()) throw Failure(std::move(committed));
}

void ReportWriter::closeAllChannels() {
  for (int channel = 1; channel <= 255; ++channel) closeChannel(channel);
}

void ReportWriter::discardAll() noexcept {
  for (auto& out : channels_) {
    if (!out) continue;
    out->file->discard();
    out.reset();
  }
}

ReportWriter::OutputChannel& ReportWriter::open(int channel) {
  if (!validChannel(channel) || !channels_[channel]) throw Failure(kBadFileNameOrNumber);
  return *channels_[channel];
}

void ReportWriter::flush(OutputChannel& out) {
  if (out.used == 0) return;
  Status written = out.file->write(out.buffer.data(), out.used);
  out.used = 0;
  if (!written.ok()) fail(out.number, std::move(written));
}

// This destroys the OutputChannel that flush and printText still refer to; the throw keeps them
// from touching it again.
void ReportWriter::fail(int channel, Status refusal) {
  channels_[channel]->file->discard();
  channels_[channel].reset();
  throw Failure(std::move(refusal));
}

std::string ReportWriter::hostPath(int channel) const {
  return validChannel(channel) && channels_[channel] ? channels_[channel]->file->hostPath()
                                                     : std::string();
}

}  // namespace kestramo
