/*
 * Turns command-line paths into a sequence of day logs, one for each call of next. The paths wait
 * on a stack: a directory is replaced by its matching files, a plain file becomes one log, and an
 * archive stays open and gives its members before the stack is touched again. What cannot be read
 * comes back as a log with a refusal, so the caller can go on to the next. A log taken from an
 * archive reads through that archive and must be finished before next is called again.
 */
#include "import/log_sources.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/shared_library.h"
#include "text/failure.h"

namespace kestramo {

namespace {

// The first bytes looked at to tell an archive from a day log; the bytes
// are then given to whoever reads the file.
constexpr std::size_t kHeadSize = 64 * 1024;
// The most bytes of a name or of an error text that are shown before the cut.
constexpr std::size_t kShownLength = 200;

// Only the letters of text are folded, and only in ASCII, so ending must be given in capitals:
// "day.Log" matches ".LOG" but would not match ".log".
bool endsWithCaseBlind(std::string_view text, std::string_view ending) {
  if (text.size() < ending.size()) return false;
  const std::string_view tail = text.substr(text.size() - ending.size());
  for (std::size_t k = 0; k < ending.size(); ++k) {
    char c = tail[k];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != ending[k]) return false;
  }
  return true;
}

// Both slashes count, as a member's name may have been stored with either. A name that ends in one
// gives an empty part.
std::string_view lastPart(std::string_view name) {
  const std::size_t slash = name.find_last_of("/\\");
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// Gives nothing, rather than an error, for text that is no date; importPathOf then treats it as
// part of the path. "12-19-2026" gives year 2026, month 12, day 19.
std::optional<CalendarDate> dateOf(std::string_view text) {
  // MM-DD-YYYY, as the board writes its dates.
  if (text.size() != 10 || text[2] != '-' || text[5] != '-') return std::nullopt;
  int value[3] = {0, 0, 0};
  const std::size_t starts[3] = {0, 3, 6};
  const std::size_t lengths[3] = {2, 2, 4};
  for (int part = 0; part < 3; ++part) {
    for (std::size_t k = 0; k < lengths[part]; ++k) {
      const char c = text[starts[part] + k];
      if (c < '0' || c > '9') return std::nullopt;
      value[part] = value[part] * 10 + (c - '0');
    }
  }
  // February has 29 here, so the table lets every 29 February through and the leap-year test below
  // turns back the wrong ones.
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int month = value[0], day = value[1], year = value[2];
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) {
    return std::nullopt;
  }
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month == 2 && day == 29 && !leap) return std::nullopt;
  return CalendarDate{year, month, day};
}

// Goes by content and not by name, so a ZIP named SYSOP.LOG is still opened as an archive. The tar
// mark ends at byte 262, hence the size needed.
bool isArchiveHead(std::string_view head) {
  if (head.starts_with("\x1f\x8b")) return true;                                      // gzip
  if (head.starts_with("PK\x03\x04") || head.starts_with("PK\x05\x06")) return true;  // ZIP
  return head.size() >= 262 && head.substr(257, 5) == "ustar";                        // tar
}

// A file whose first bytes were read already to tell what it is.
class HeadedFile final : public InputFile {
 public:
  // The base class is initialised before the members, so hostPath is asked while file still holds
  // the object that file_ then takes over.
  HeadedFile(std::unique_ptr<InputFile> file, std::string head)
      : InputFile(file->hostPath()), file_(std::move(file)), head_(std::move(head)) {}
  Status read(char* buffer, std::size_t size, std::size_t& count) override {
    // One read never joins the head with the rest of the file: it may return fewer bytes than
    // asked for at the seam, and only a count of 0 means the end.
    if (taken_ < head_.size()) {
      count = std::min(size, head_.size() - taken_);
      std::memcpy(buffer, head_.data() + taken_, count);
      taken_ += count;
      return Status();
    }
    return file_->read(buffer, size, count);
  }
  Status close() override { return file_->close(); }

 private:
  std::unique_ptr<InputFile> file_;
  std::string head_;
  std::size_t taken_ = 0;
};

Status readHead(InputFile& file, std::string& head) {
  head.resize(kHeadSize);
  std::size_t filled = 0;
  // A read may give less than was asked for, so it is repeated until the head is full or the file
  // ends. A shorter file leaves a shorter head.
  while (filled < kHeadSize) {
    std::size_t count = 0;
    Status read = file.read(head.data() + filled, kHeadSize - filled, count);
    if (!read.ok()) return read;
    if (count == 0) break;
    filled += count;
  }
  head.resize(filled);
  return Status();
}

}  // namespace

// For display and log names only: files are opened by the untouched path. Bytes outside printable
// ASCII become question marks, and a name of 201 bytes becomes 200 and three dots.
std::string shownName(std::string_view name) {
  std::string shown;
  for (const char c : name.substr(0, kShownLength)) {
    shown.push_back(c >= ' ' && c <= '~' ? c : '?');
  }
  if (name.size() > kShownLength) shown += "...";
  return shown;
}

ImportPath importPathOf(std::string_view argument) {
  // The last equals sign is taken, and only a real date after it splits the argument:
  // "a=b.LOG=12-19-2026" gives the path "a=b.LOG" and the date, while "a=b.LOG" stays whole. An
  // equals sign in first place never splits, as no path would be left.
  const std::size_t equals = argument.rfind('=');
  if (equals != std::string_view::npos && equals > 0) {
    if (const auto date = dateOf(argument.substr(equals + 1))) {
      return {std::string(argument.substr(0, equals)), date};
    }
  }
  return {std::string(argument), std::nullopt};
}

// libarchive's calls, found in the library when the first archive is
// opened: linked into the program it would be mapped, with the XML and
// Unicode libraries it brings, into every nightly run that never imports.
struct ArchiveCalls {
  // decltype takes the exact type from libarchive's header without using the function, so the
  // linker gets no reference to the library.
  decltype(&::archive_read_new) read_new = nullptr;
  decltype(&::archive_read_support_filter_gzip) read_support_filter_gzip = nullptr;
  decltype(&::archive_read_support_format_zip) read_support_format_zip = nullptr;
  decltype(&::archive_read_support_format_tar) read_support_format_tar = nullptr;
  decltype(&::archive_read_support_format_raw) read_support_format_raw = nullptr;
  decltype(&::archive_read_open) read_open = nullptr;
  decltype(&::archive_read_free) read_free = nullptr;
  decltype(&::archive_read_next_header) read_next_header = nullptr;
  decltype(&::archive_entry_pathname) entry_pathname = nullptr;
  decltype(&::archive_format) format = nullptr;
  decltype(&::archive_entry_filetype) entry_filetype = nullptr;
  decltype(&::archive_entry_hardlink) entry_hardlink = nullptr;
  decltype(&::archive_read_data) read_data = nullptr;
  decltype(&::archive_set_error) set_error = nullptr;
  decltype(&::archive_error_string) error_string = nullptr;
};

// Null when the library or any of its calls cannot be had.
const ArchiveCalls* archiveCalls() {
  // Looked up once in the process, and a failure is kept as well as a success. One missing call
  // makes the whole set unusable, so callers need only test the pointer for null.
  static const std::optional<ArchiveCalls> calls = []() -> std::optional<ArchiveCalls> {
    ArchiveCalls made;
    bool all = true;
    const auto found = [&all](auto& call, const char* name) {
      void* symbol = sharedLibrarySymbol(KESTRAMO_LIBARCHIVE, name);
      call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(symbol);
      all = all && symbol != nullptr;
    };
    found(made.read_new, "archive_read_new");
    found(made.read_support_filter_gzip, "archive_read_support_filter_gzip");
    found(made.read_support_format_zip, "archive_read_support_format_zip");
    found(made.read_support_format_tar, "archive_read_support_format_tar");
    found(made.read_support_format_raw, "archive_read_support_format_raw");
    found(made.read_open, "archive_read_open");
    found(made.read_free, "archive_read_free");
    found(made.read_next_header, "archive_read_next_header");
    found(made.entry_pathname, "archive_entry_pathname");
    found(made.format, "archive_format");
    found(made.entry_filetype, "archive_entry_filetype");
    found(made.entry_hardlink, "archive_entry_hardlink");
    found(made.read_data, "archive_read_data");
    found(made.set_error, "archive_set_error");
    found(made.error_string, "archive_error_string");
    if (!all) return std::nullopt;
    return made;
  }();
  return calls ? &*calls : nullptr;
}

// One archive being read: the host file under libarchive, and the member
// whose data is being read now.
class LogSources::Archive {
 public:
  Archive(std::unique_ptr<InputFile> file, std::string shown, std::optional<CalendarDate> date)
      : file_(std::move(file)), shown_(std::move(shown)), date_(date), calls_(archiveCalls()) {
    // Sized before the archive is opened, because opening already looks at the first bytes through
    // readBlock.
    buffer_.resize(kHeadSize);
    // opened_ stays false here, so the first call of next reports this reason as a refusal.
    if (calls_ == nullptr) {
      hostRefusal_ =
          std::string("the system's libarchive (") + KESTRAMO_LIBARCHIVE + ") cannot be loaded";
      return;
    }
    archive_ = calls_->read_new();
    calls_->read_support_filter_gzip(archive_);
    calls_->read_support_format_zip(archive_);
    calls_->read_support_format_tar(archive_);
    // The raw format accepts any data and yields to the others, which lets a gzip file holding one
    // bare log be read as a single member.
    calls_->read_support_format_raw(archive_);
    opened_ =
        calls_->read_open(archive_, this, nullptr, &Archive::readBlock, nullptr) == ARCHIVE_OK;
  }
  ~Archive() {
    // The archive is freed while the file it reads from is still open.
    if (archive_ != nullptr) calls_->read_free(archive_);
    if (file_) (void)file_->close();
  }
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  // The next member that is a day log; false at the end of the archive.
  bool next(ImportedLog& log) {
    while (!ended_) {
      if (!opened_) return refuseRest(log);
      archive_entry* entry = nullptr;
      const int code = calls_->read_next_header(archive_, &entry);
      // Set before the count is looked at, so an archive without logs gives its one refusal now
      // and false on the next call.
      if (code == ARCHIVE_EOF) {
        ended_ = true;
        // An archive of no log is most likely the wrong file: said, not
        // passed over in silence.
        if (given_ > 0) return false;
        log = ImportedLog{};
        log.shownName = shown_;
        log.refusal = "holds no member whose name ends in .LOG";
        return true;
      }
      if (code == ARCHIVE_FATAL) return refuseRest(log);
      const char* name = calls_->entry_pathname(entry);
      const std::string member = name != nullptr ? name : "";
      if (code == ARCHIVE_FAILED) {
        // This member cannot be read, but the archive goes on.
        ++given_;
        log = ImportedLog{};
        log.shownName = shown_ + ":" + shownName(member);
        log.refusal = errorText();
        return true;
      }
      // A gzip file of one log: the member is the data, nameless.
      const bool single = calls_->format(archive_) == ARCHIVE_FORMAT_RAW;
      if (!single) {
        // Directories and links carry no log of their own. Going on to the next header passes over
        // the data of a member that was not read.
        if (calls_->entry_filetype(entry) != AE_IFREG || calls_->entry_hardlink(entry) != nullptr ||
            !endsWithCaseBlind(member, ".LOG")) {
          continue;
        }
      }
      log = ImportedLog{};
      // A date given with the archive's path goes to each of its logs.
      log.givenDate = date_;
      if (single) {
        log.shownName = shown_;
        // The nameless member takes its name from the archive: "logs/SYSOP.LOG.gz" gives
        // "SYSOP.LOG".
        std::string own(lastPart(shown_));
        if (endsWithCaseBlind(own, ".GZ")) own.resize(own.size() - 3);
        log.logName = shownName(own);
      } else {
        // The full member path is shown after the archive's, but the log's name is its last part:
        // "LOGS/SYSOP1.LOG" gives "SYSOP1.LOG".
        log.shownName = shown_ + ":" + shownName(member);
        log.logName = shownName(lastPart(member));
      }
      log.file = std::make_unique<Member>(*this, log.shownName);
      ++given_;
      return true;
    }
    return false;
  }

 private:
  // A member's bytes, read from the archive as they are asked for. Its
  // reads end at the next header, so it must be done with by then.
  class Member final : public InputFile {
   public:
    Member(Archive& archive, const std::string& shown) : InputFile(shown), archive_(archive) {}
    Status read(char* buffer, std::size_t size, std::size_t& count) override {
      count = 0;
      const la_ssize_t got = archive_.calls_->read_data(archive_.archive_, buffer, size);
      // Every negative result ends the read as an error; 0 is the end of the member and comes back
      // as a count of 0.
      if (got < 0) return Status(kPathFileAccessError, hostPath(), archive_.errorText());
      count = static_cast<std::size_t>(got);
      return Status();
    }
    // The host file belongs to the archive and is still needed for the members that follow.
    Status close() override { return Status(); }

   private:
    Archive& archive_;
  };

  // libarchive's read callback. The block it is given is buffer_, overwritten by the next call; a
  // length of 0 tells it that the file has ended.
  static la_ssize_t readBlock(struct archive* archive, void* data, const void** block) {
    auto& self = *static_cast<Archive*>(data);
    std::size_t count = 0;
    Status read = self.file_->read(self.buffer_.data(), self.buffer_.size(), count);
    if (!read.ok()) {
      // Kept so that errorText can give the host's own reason. The text goes through "%s", since a
      // percent sign in it would otherwise be read as a format.
      self.hostRefusal_ = read.reason();
      self.calls_->set_error(archive, EIO, "%s", read.reason().c_str());
      return -1;
    }
    *block = self.buffer_.data();
    return static_cast<la_ssize_t>(count);
  }

  std::string errorText() const {
    // The host's reason goes before libarchive's words, as it is the cause behind them. It also
    // covers the case where the library could not be loaded.
    if (!hostRefusal_.empty()) return hostRefusal_;
    const char* text = archive_ != nullptr ? calls_->error_string(archive_) : nullptr;
    std::string_view words = text != nullptr ? text : "the archive cannot be read";
    while (!words.empty() && static_cast<unsigned char>(words.back()) <= ' ')
      words.remove_suffix(1);
    return shownName(words);
  }

  // What is left of an archive that cannot be read on: one refusal.
  bool refuseRest(ImportedLog& log) {
    ended_ = true;
    log = ImportedLog{};
    log.shownName = shown_;
    log.refusal = "cannot be read on: " + errorText();
    return true;
  }

  std::unique_ptr<InputFile> file_;
  std::string shown_;
  std::optional<CalendarDate> date_;
  const ArchiveCalls* calls_;
  struct archive* archive_ = nullptr;
  std::string buffer_;
  std::string hostRefusal_;
  bool opened_ = false;
  bool ended_ = false;
  int given_ = 0;  // members given as logs or refused
};

LogSources::LogSources(FileSystem& files, std::vector<std::string> arguments) : files_(files) {
  // Pushed in reverse, because next takes from the back: the first argument is then the first to
  // come out.
  for (auto argument = arguments.rbegin(); argument != arguments.rend(); ++argument) {
    ImportPath path = importPathOf(*argument);
    pending_.push_back({shownName(path.path), path.path, path.date});
  }
}

LogSources::~LogSources() = default;

bool LogSources::next(ImportedLog& log) {
  while (true) {
    if (archive_) {
      if (archive_->next(log)) return true;
      archive_.reset();
    }
    if (pending_.empty()) return false;
    // Moved out before the pop, since the entry is used below while new ones are pushed onto the
    // same vector.
    const Pending pending = std::move(pending_.back());
    pending_.pop_back();
    bool isDirectory = false;
    std::vector<std::string> found;
    const Status listed =
        files_.listFiles(hostPathFrom(files_.workingDirectory(), pending.path), isDirectory, found);
    // A path that is no directory goes on to openPending even when the listing failed, and the
    // failure to open it is then told there.
    if (isDirectory) {
      if (!listed.ok()) {
        log = ImportedLog{};
        log.shownName = pending.shown;
        log.refusal = "the directory cannot be read: " + listed.reason();
        return true;
      }
      std::vector<std::string> names;
      for (std::string& name : found) {
        // Inside a directory the name decides what is taken; what each file really is gets settled
        // when its head is read.
        if (endsWithCaseBlind(name, ".LOG") || endsWithCaseBlind(name, ".LOG.GZ") ||
            endsWithCaseBlind(name, ".ZIP")) {
          names.push_back(std::move(name));
        }
      }
      if (names.empty()) {
        log = ImportedLog{};
        log.shownName = pending.shown;
        log.refusal = "holds no file whose name ends in .LOG, .LOG.GZ or .ZIP";
        return true;
      }
      // In falling order, so that the smallest name ends up at the back and comes out first. The
      // order is by bytes: SYSOP10.LOG comes before SYSOP2.LOG.
      std::sort(names.begin(), names.end(), std::greater<>());
      const std::string directory = pending.path.ends_with('/') ? pending.path : pending.path + "/";
      for (const std::string& name : names) {
        pending_.push_back({shownName(directory + name), directory + name, pending.date, true});
      }
      continue;
    }
    openPending(pending, log);
    // The file turned out to be an archive, so the loop turns to its first member, which fills log
    // afresh.
    if (archive_) continue;
    return true;
  }
}

// Ends in one of three ways: log has a file to read, log has a refusal, or archive_ is set and log
// is not yet meant for the caller.
void LogSources::openPending(const Pending& pending, ImportedLog& log) {
  log = ImportedLog{};
  log.shownName = pending.shown;
  log.logName = shownName(lastPart(pending.path));
  log.givenDate = pending.date;
  std::unique_ptr<InputFile> file;
  Status open = files_.openInput(hostPathFrom(files_.workingDirectory(), pending.path), file);
  std::string head;
  if (open.ok()) open = readHead(*file, head);
  if (!open.ok()) {
    // The file may have opened and failed only while its head was read, so it is closed here if
    // there is one.
    if (file) (void)file->close();
    log.refusal = open.reason().empty() ? "the file cannot be read" : open.reason();
    return;
  }
  if (isArchiveHead(head)) {
    // Wrapped with its head, so that libarchive sees the file from its first byte, though the head
    // has already been read.
    archive_ = std::make_unique<Archive>(std::make_unique<HeadedFile>(std::move(file), head),
                                         pending.shown, pending.date);
    return;
  }
  log.file = std::make_unique<HeadedFile>(std::move(file), std::move(head));
}

}  // namespace kestramo
