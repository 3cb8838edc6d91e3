/*
 * Plays the host's part in memory, with files as map entries and plain numbers as answers. Opens,
 * writes and commits return 0 or a failure number, and a read returns a byte count or a negated
 * failure number. The path and the reason of a refusal go into last_, which both opens clear
 * before anything else. Opening adds to the handle count, and the file object gives the handle
 * back once, when it is closed, committed, discarded or destroyed. The objects reach all this
 * through a reference, so the file system must outlive them.
 */
#include "platform/memory_platform.h"

#include <algorithm>
#include <cstring>

#include "text/failure.h"
#include "text/text_ops.h"

namespace kestramo {

namespace {

// Relies on a leading slash: "/dos/c" gives "/dos", and a name directly under the root gives "/"
// and not an empty string.
std::string parentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string join(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

}  // namespace

class MemoryInputFile : public InputFile {
 public:
  MemoryInputFile(MemoryFileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {}
  ~MemoryInputFile() override {
    if (open_) --fs_.openHandles_;
  }
  // Returns the bytes copied, 0 at the end or when the entry is gone, and a negated number on
  // failure, so that a failure of 75 arrives as -75. A short count is normal: chunk and budget can
  // both cut it.
  long read(char* buffer, std::size_t size) override {
    auto it = fs_.entries_.find(path_);
    if (it == fs_.entries_.end()) return 0;
    const std::string& data = it->second.contents;
    if (position_ >= data.size()) return 0;
    std::size_t n = std::min(size, data.size() - position_);
    if (fs_.readChunk_ > 0) n = std::min(n, fs_.readChunk_);
    if (fs_.readBudget_ >= 0) {
      // Tested only while bytes remain in the file, so reaching the end is never turned into a
      // failure. Since the budget counts down across all files, one file can use up what another
      // would have read.
      if (fs_.readBudget_ == 0) {
        fs_.last_ = HostRefusal{path_, "Input/output error"};
        return -fs_.readFailure_;
      }
      n = std::min<std::size_t>(n, static_cast<std::size_t>(fs_.readBudget_));
      fs_.readBudget_ -= static_cast<long long>(n);
    }
    std::memcpy(buffer, data.data() + position_, n);
    position_ += n;
    return static_cast<long>(n);
  }
  int close() override {
    if (open_) --fs_.openHandles_;
    open_ = false;
    return 0;
  }

 private:
  MemoryFileSystem& fs_;
  std::string path_;
  std::size_t position_ = 0;
  bool open_ = true;
};

// Writes go to the temporary entry, or straight to the target when it is a device, which therefore
// has nothing to move on commit or erase on discard.
class MemoryOutputFile : public OutputFile {
 public:
  MemoryOutputFile(MemoryFileSystem& fs, std::string target, std::string temporary, bool device)
      : fs_(fs), target_(std::move(target)), temporary_(std::move(temporary)), device_(device) {}
  ~MemoryOutputFile() override { discard(); }
  int write(const char* bytes, std::size_t size) override {
    if (done_) {
      fs_.last_ = HostRefusal{target_, "Bad file descriptor"};
      return kPathFileAccessError;
    }
    // A negative diskSpace_ means no limit. Otherwise the part that still fits is stored before
    // the failure is returned: with 3 bytes left, a write of 5 appends 3 and returns kDiskFull.
    std::size_t take = size;
    if (fs_.diskSpace_ >= 0) {
      take = std::min<std::size_t>(size, static_cast<std::size_t>(fs_.diskSpace_));
      fs_.diskSpace_ -= static_cast<long long>(take);
    }
    fs_.entries_[device_ ? target_ : temporary_].contents.append(bytes, take);
    if (take == size) return 0;
    fs_.last_ = HostRefusal{target_, "No space left on device"};
    return kDiskFull;
  }
  int commit() override {
    // A second commit, or one after a discard, reports success without touching the entries.
    if (done_) return 0;
    finish();
    if (device_) return 0;
    // The entry is moved out and its old name erased before the target is assigned, so no
    // temporary name remains. The target is replaced as a whole, flags included.
    auto temp = fs_.entries_.find(temporary_);
    MemoryFileSystem::Entry entry;
    if (temp != fs_.entries_.end()) {
      entry = std::move(temp->second);
      fs_.entries_.erase(temp);
    }
    fs_.entries_[target_] = std::move(entry);
    return 0;
  }
  // The destructor calls this as well, so a file dropped without a commit leaves its regular
  // target as it was. After a commit it does nothing.
  void discard() override {
    if (done_) return;
    finish();
    if (!device_) fs_.entries_.erase(temporary_);
  }
  bool isDevice() const override { return device_; }

 private:
  void finish() {
    done_ = true;
    --fs_.openHandles_;
  }
  MemoryFileSystem& fs_;
  std::string target_;
  std::string temporary_;
  bool device_;
  bool done_ = false;
};

MemoryFileSystem::MemoryFileSystem() { entries_["/"].kind = Kind::kDirectory; }

// A relative name is joined to the working directory and trailing slashes are dropped, because the
// map's keys are compared as text: "/dos/" and "/dos" have to be one key.
std::string MemoryFileSystem::normalise(const std::string& path) const {
  std::string full = path.empty() || path[0] != '/' ? join(workingDirectory_, path) : path;
  while (full.size() > 1 && full.back() == '/') full.pop_back();
  return full;
}

// Adds the parents first, by recursion that ends at "/". For "/a/b" it marks "/", "/a" and "/a/b",
// and an entry that was a file becomes a directory.
void MemoryFileSystem::addDirectory(const std::string& path) {
  const std::string full = normalise(path);
  if (full != "/") addDirectory(parentOf(full));
  entries_[full].kind = Kind::kDirectory;
}

void MemoryFileSystem::addFile(const std::string& path, std::string contents) {
  const std::string full = normalise(path);
  addDirectory(parentOf(full));
  Entry& entry = entries_[full];
  entry.kind = Kind::kRegular;
  entry.contents = std::move(contents);
}

// A kind other than regular or directory makes openInput refuse the path, while openOutput treats
// it as a device and writes to it directly.
void MemoryFileSystem::addSpecial(const std::string& path, Kind kind) {
  const std::string full = normalise(path);
  addDirectory(parentOf(full));
  entries_[full].kind = kind;
}

// A relative path is taken from the previous working directory. The new one is created, so names
// under it can be resolved at once.
void MemoryFileSystem::setWorkingDirectory(const std::string& path) {
  workingDirectory_ = normalise(path);
  addDirectory(workingDirectory_);
}

// A path with no entry gets an empty regular one here. The flag is looked at when opening for
// output, not for input.
void MemoryFileSystem::setReadOnly(const std::string& path, bool readOnly) {
  entries_[normalise(path)].readOnly = readOnly;
}

void MemoryFileSystem::remove(const std::string& path) { entries_.erase(normalise(path)); }

bool MemoryFileSystem::exists(const std::string& path) const {
  return entries_.count(normalise(path)) != 0;
}

std::string MemoryFileSystem::contents(const std::string& path) const {
  auto it = entries_.find(normalise(path));
  return it == entries_.end() ? std::string() : it->second.contents;
}

// Comes out in the map's sorted order, with directories and "/" itself included.
std::vector<std::string> MemoryFileSystem::paths() const {
  std::vector<std::string> result;
  for (const auto& [path, entry] : entries_) result.push_back(path);
  return result;
}

void MemoryFileSystem::refuseOpen(const std::string& path, int failure, std::string reason) {
  refusals_[normalise(path)] = {failure, std::move(reason)};
}

// Records the path and reason and hands the number straight back, so that a caller can refuse in a
// single return statement.
int MemoryFileSystem::refuse(std::string hostPath, int failure, std::string reason) {
  last_ = HostRefusal{std::move(hostPath), std::move(reason)};
  return failure;
}

// The failure number should be positive: read negates it, and 0 would look like the end of the
// file.
void MemoryFileSystem::failReadsAfter(long long bytes, int failure) {
  readBudget_ = bytes;
  readFailure_ = failure;
}

HostPath MemoryFileSystem::workingDirectory() { return hostPathOf(workingDirectory_); }

// The letter's distance from 'A' is the slot, so 'C' fills roots[2].
void MemoryFileSystem::mapDrive(char letter, const std::string& path) {
  drives_.roots[static_cast<std::size_t>(UpperLetter(letter) - 'A')] = hostPathOf(normalise(path));
}

// Each step prefers the exact spelling and only then scans for one that differs in case. Asked for
// "/board/logs" where "/board/Logs" is stored, it leaves "/board/Logs" in found and returns 0.
int MemoryFileSystem::lookup(const HostPath& path, std::string& found, bool wantParentOnly) const {
  std::string current = "/";
  const std::size_t walk = wantParentOnly && !path.empty() ? path.size() - 1 : path.size();
  for (std::size_t i = 0; i < walk; ++i) {
    const bool last = i + 1 == path.size();
    auto dir = entries_.find(current);
    // This runs before each step down, so the kind of the final component is left for the caller
    // to check.
    if (dir == entries_.end() || dir->second.kind != Kind::kDirectory) {
      found = current;
      return kPathNotFound;
    }
    std::string next = join(current, path[i]);
    if (entries_.count(next) == 0) {
      next.clear();
      for (const auto& [candidate, entry] : entries_) {
        // Cuts the parent and its slash off the candidate: below "/board", 6 characters long, the
        // name starts at 7. Below "/" it starts at 1, as the root is itself the slash.
        if (candidate != "/" && parentOf(candidate) == current &&
            TextEqualsIgnoringCase(candidate.substr(current == "/" ? 1 : current.size() + 1),
                                   path[i])) {
          next = candidate;
          break;
        }
      }
      if (next.empty()) {
        found = join(current, path[i]);
        return last ? kFileNotFound : kPathNotFound;
      }
    }
    current = next;
  }
  found = current;
  return 0;
}

int MemoryFileSystem::openInput(const HostPath& path, std::unique_ptr<InputFile>& file) {
  last_ = HostRefusal();
  std::string found;
  if (int failure = lookup(path, found, false)) {
    return refuse(found, failure,
                  failure == kPathNotFound && entries_.count(found) != 0
                      ? "Not a directory"
                      : "No such file or directory");
  }
  if (auto refusal = refusals_.find(found); refusal != refusals_.end()) {
    return refuse(found, refusal->second.first, refusal->second.second);
  }
  // With a limit of 2, the third file open at once is refused; input and output files count alike.
  if (handleLimit_ >= 0 && openHandles_ >= handleLimit_) {
    return refuse(found, kTooManyFiles, "Too many open files");
  }
  const Kind kind = entries_.at(found).kind;
  if (kind != Kind::kRegular) {
    return refuse(found, kPathFileAccessError,
                  kind == Kind::kDirectory ? "Is a directory" : "not a regular file");
  }
  ++openHandles_;
  openLog_.push_back("in " + found);
  file = std::make_unique<MemoryInputFile>(*this, found);
  // On success last_ still names the opened file, by its stored spelling.
  last_.hostPath = found;
  return 0;
}

int MemoryFileSystem::openOutput(const HostPath& path, std::unique_ptr<OutputFile>& file) {
  last_ = HostRefusal();
  // An empty path is the root itself. Returning here also keeps path.back() further down from
  // being called on an empty path.
  if (path.empty()) return refuse("/", kPathFileAccessError, "Is a directory");
  std::string parent;
  if (lookup(path, parent, true) != 0) {
    return refuse(parent, kPathNotFound, "No such file or directory");
  }
  if (entries_.at(parent).kind != Kind::kDirectory) {
    return refuse(parent, kPathNotFound, "Not a directory");
  }
  std::string target;
  // An existing file keeps its stored spelling, so a request for "news.txt" writes to "NEWS.TXT"
  // if that is there. The parent is known to be a directory by now, so a failure can only mean
  // that the last name is missing.
  if (lookup(path, target, false) != 0) target = join(parent, path.back());
  if (auto refusal = refusals_.find(target); refusal != refusals_.end()) {
    return refuse(target, refusal->second.first, refusal->second.second);
  }
  if (handleLimit_ >= 0 && openHandles_ >= handleLimit_) {
    return refuse(target, kTooManyFiles, "Too many open files");
  }
  bool device = false;
  if (auto it = entries_.find(target); it != entries_.end()) {
    if (it->second.kind == Kind::kDirectory) {
      return refuse(target, kPathFileAccessError, "Is a directory");
    }
    if (it->second.readOnly) return refuse(target, kPathFileAccessError, "Permission denied");
    device = it->second.kind != Kind::kRegular;
  }
  // Built in the target's own directory from the name as it was asked for, not from the stored
  // spelling.
  const std::string temporary = join(parent, ".kestramo-" + path.back() + ".tmp");
  if (!device) entries_[temporary] = Entry{};  // a stale one must not lend its bytes
  ++openHandles_;
  openLog_.push_back("out " + target);
  file = std::make_unique<MemoryOutputFile>(*this, target, temporary, device);
  last_.hostPath = target;
  return 0;
}

}  // namespace kestramo
