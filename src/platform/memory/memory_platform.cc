/*
 * Keeps a whole file system in one map from absolute path to entry, so that a run needs no disk.
 * An open resolves its path to the stored spelling through lookup, then checks the planned
 * refusals, the handle limit and the entry's kind before it hands out a file object. Those objects
 * work on the file system's own entries, disk space, read budget, handle count and step log
 * through a reference, so it must outlive them. Output to a regular file gathers in a temporary
 * entry, which replaces the target only on commit.
 */
#include "platform/memory/memory_platform.h"

#include <algorithm>
#include <cstring>

#include "text/failure.h"
#include "text/text_ops.h"

namespace kestramo {

namespace {

// Expects an absolute path: "/a/b" gives "/a", while "/a" and "/" both give "/".
std::string parentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string join(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

}  // namespace

// Holds a path, not a pointer to the entry, and looks the entry up on each read. A file removed
// while it is open therefore reads as ended: an ok Status with a count of 0.
class MemoryInputFile : public InputFile {
 public:
  MemoryInputFile(MemoryFileSystem& fs, std::string path) : InputFile(std::move(path)), fs_(fs) {}
  ~MemoryInputFile() override {
    if (open_) --fs_.openHandles_;
  }
  Status read(char* buffer, std::size_t size, std::size_t& count) override {
    count = 0;
    auto it = fs_.entries_.find(hostPath());
    if (it == fs_.entries_.end()) return Status();
    const std::string& data = it->second.contents;
    if (position_ >= data.size()) return Status();
    std::size_t n = std::min(size, data.size() - position_);
    if (fs_.readChunk_ > 0) n = std::min(n, fs_.readChunk_);
    // The budget is shared by all open files. With 5 bytes left and a chunk of 3, reads give 3
    // bytes, then 2, and the next one fails. The end of the file is tested earlier, so a file
    // already read to its end still ends normally at a budget of 0.
    if (fs_.readBudget_ >= 0) {
      if (fs_.readBudget_ == 0) return Status(fs_.readFailure_, hostPath(), "Input/output error");
      n = std::min<std::size_t>(n, static_cast<std::size_t>(fs_.readBudget_));
      fs_.readBudget_ -= static_cast<long long>(n);
    }
    std::memcpy(buffer, data.data() + position_, n);
    position_ += n;
    count = n;
    return Status();
  }
  Status close() override {
    // open_ keeps a close followed by the destructor from giving the same handle back twice.
    if (open_) --fs_.openHandles_;
    open_ = false;
    return Status();
  }

 private:
  MemoryFileSystem& fs_;
  std::size_t position_ = 0;
  bool open_ = true;
};

// Whichever of commit and discard comes first settles the file and returns its handle. After that
// both do nothing and write fails.
class MemoryOutputFile : public OutputFile {
 public:
  MemoryOutputFile(MemoryFileSystem& fs, std::string target, std::string temporary, bool device)
      : OutputFile(std::move(target)), fs_(fs), temporary_(std::move(temporary)), device_(device) {}
  ~MemoryOutputFile() override { discard(); }
  Status write(const char* bytes, std::size_t size) override {
    if (done_) return Status(kPathFileAccessError, hostPath(), "Bad file descriptor");
    std::size_t take = size;
    // With 10 bytes of space left, writes of 8 and then 5 take 8 and 2. The second keeps its 2
    // bytes in the entry and still reports a full disk.
    if (fs_.diskSpace_ >= 0) {
      take = std::min<std::size_t>(size, static_cast<std::size_t>(fs_.diskSpace_));
      fs_.diskSpace_ -= static_cast<long long>(take);
    }
    const std::string& written = device_ ? hostPath() : temporary_;
    // Only an unbroken run of writes to one path is merged; a step of another file in between
    // starts a new "write" line.
    if (fs_.durableSteps_.empty() || fs_.durableSteps_.back() != "write " + written) {
      fs_.durableSteps_.push_back("write " + written);
    }
    fs_.entries_[written].contents.append(bytes, take);
    if (take == size) return Status();
    return Status(kDiskFull, hostPath(), "No space left on device");
  }
  Status commit() override {
    if (done_) return Status();
    finish();
    if (device_) return Status();
    fs_.durableSteps_.push_back("sync " + temporary_);
    auto temp = fs_.entries_.find(temporary_);
    // The whole entry moves, so the target loses its old contents and takes the temporary's flags
    // too. If the temporary has been removed, the target becomes an empty regular file.
    MemoryFileSystem::Entry entry;
    if (temp != fs_.entries_.end()) {
      entry = std::move(temp->second);
      fs_.entries_.erase(temp);
    }
    fs_.entries_[hostPath()] = std::move(entry);
    fs_.durableSteps_.push_back("rename " + temporary_ + " to " + hostPath());
    fs_.durableSteps_.push_back("sync directory " + parentOf(hostPath()));
    return Status();
  }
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
  std::string temporary_;
  bool device_;
  bool done_ = false;
};

// The root has to exist from the start, because lookup begins at "/" and requires a directory
// there.
MemoryFileSystem::MemoryFileSystem() { entries_["/"].kind = Kind::kDirectory; }

// With "/board" as working directory, "logs/" becomes "/board/logs" and an empty path becomes
// "/board". The parts "." and ".." are not resolved.
std::string MemoryFileSystem::normalise(const std::string& path) const {
  std::string full = path.empty() || path[0] != '/' ? join(workingDirectory_, path) : path;
  while (full.size() > 1 && full.back() == '/') full.pop_back();
  return full;
}

void MemoryFileSystem::addDirectory(const std::string& path) {
  const std::string full = normalise(path);
  if (full != "/") addDirectory(parentOf(full));
  entries_[full].kind = Kind::kDirectory;
}

// Replacing a file that is already there keeps its readOnly flag, since only kind and contents are
// set.
void MemoryFileSystem::addFile(const std::string& path, std::string contents) {
  const std::string full = normalise(path);
  addDirectory(parentOf(full));
  Entry& entry = entries_[full];
  entry.kind = Kind::kRegular;
  entry.contents = std::move(contents);
}

void MemoryFileSystem::addSpecial(const std::string& path, Kind kind) {
  const std::string full = normalise(path);
  addDirectory(parentOf(full));
  entries_[full].kind = kind;
}

void MemoryFileSystem::setWorkingDirectory(const std::string& path) {
  workingDirectory_ = normalise(path);
  addDirectory(workingDirectory_);
}

void MemoryFileSystem::setReadOnly(const std::string& path, bool readOnly) {
  entries_[normalise(path)].readOnly = readOnly;
}

// Takes out this one entry. Entries below a removed directory stay in the map, but lookup no
// longer reaches them.
void MemoryFileSystem::remove(const std::string& path) { entries_.erase(normalise(path)); }

bool MemoryFileSystem::exists(const std::string& path) const {
  return entries_.count(normalise(path)) != 0;
}

std::string MemoryFileSystem::contents(const std::string& path) const {
  auto it = entries_.find(normalise(path));
  return it == entries_.end() ? std::string() : it->second.contents;
}

std::vector<std::string> MemoryFileSystem::paths() const {
  std::vector<std::string> result;
  for (const auto& [path, entry] : entries_) result.push_back(path);
  return result;
}

// The refusal stays in force for later opens too. It is compared after lookup, so for input the
// file must exist, or the open fails as not found first.
void MemoryFileSystem::refuseOpen(const std::string& path, int failure, std::string reason) {
  refusals_[normalise(path)] = {failure, std::move(reason)};
}

void MemoryFileSystem::failReadsAfter(long long bytes, int failure) {
  readBudget_ = bytes;
  readFailure_ = failure;
}

HostPath MemoryFileSystem::workingDirectory() { return hostPathOf(workingDirectory_); }

void MemoryFileSystem::mapDrive(char letter, const std::string& path) {
  drives_.roots[static_cast<std::size_t>(UpperLetter(letter) - 'A')] = hostPathOf(normalise(path));
}

// Walks down from "/" one component at a time, leaving in found the stored spelling, or the place
// where the walk stopped. With wantParentOnly it ends one component early, so anything missing is
// kPathNotFound; otherwise a missing last component is kFileNotFound.
int MemoryFileSystem::lookup(const HostPath& path, std::string& found, bool wantParentOnly) const {
  std::string current = "/";
  const std::size_t walk = wantParentOnly && !path.empty() ? path.size() - 1 : path.size();
  for (std::size_t i = 0; i < walk; ++i) {
    const bool last = i + 1 == path.size();
    auto dir = entries_.find(current);
    if (dir == entries_.end() || dir->second.kind != Kind::kDirectory) {
      found = current;
      return kPathNotFound;
    }
    std::string next = join(current, path[i]);
    if (entries_.count(next) == 0) {
      next.clear();
      for (const auto& [candidate, entry] : entries_) {
        // The root is left out because parentOf("/") is "/" and it would count as its own child.
        // The map is sorted, so of "README" and "Readme" a request for "readme" finds "README".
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

Status MemoryFileSystem::openInput(const HostPath& path, std::unique_ptr<InputFile>& file) {
  std::string found;
  if (int failure = lookup(path, found, false)) {
    return Status(failure, found,
                  failure == kPathNotFound && entries_.count(found) != 0
                      ? "Not a directory"
                      : "No such file or directory");
  }
  if (auto refusal = refusals_.find(found); refusal != refusals_.end()) {
    return Status(refusal->second.first, found, refusal->second.second);
  }
  if (handleLimit_ >= 0 && openHandles_ >= handleLimit_) {
    return Status(kTooManyFiles, found, "Too many open files");
  }
  const Kind kind = entries_.at(found).kind;
  if (kind != Kind::kRegular) {
    return Status(kPathFileAccessError, found,
                  kind == Kind::kDirectory ? "Is a directory" : "not a regular file");
  }
  ++openHandles_;
  openLog_.push_back("in " + found);
  file = std::make_unique<MemoryInputFile>(*this, found);
  return Status();
}

Status MemoryFileSystem::openOutput(const HostPath& path, std::unique_ptr<OutputFile>& file) {
  if (path.empty()) return Status(kPathFileAccessError, "/", "Is a directory");
  std::string parent;
  if (lookup(path, parent, true) != 0) {
    return Status(kPathNotFound, parent, "No such file or directory");
  }
  // lookup checks a component's kind only when it steps below it, so a parent that is a regular
  // file gets this far.
  if (entries_.at(parent).kind != Kind::kDirectory) {
    return Status(kPathNotFound, parent, "Not a directory");
  }
  std::string target;
  if (lookup(path, target, false) != 0) target = join(parent, path.back());
  if (auto refusal = refusals_.find(target); refusal != refusals_.end()) {
    return Status(refusal->second.first, target, refusal->second.second);
  }
  if (handleLimit_ >= 0 && openHandles_ >= handleLimit_) {
    return Status(kTooManyFiles, target, "Too many open files");
  }
  bool device = false;
  // A target not yet present passes as a regular file and gets no entry of its own before commit.
  if (auto it = entries_.find(target); it != entries_.end()) {
    if (it->second.kind == Kind::kDirectory) {
      return Status(kPathFileAccessError, target, "Is a directory");
    }
    if (it->second.readOnly) return Status(kPathFileAccessError, target, "Permission denied");
    device = it->second.kind != Kind::kRegular;
  }
  const std::string temporary = join(parent, ".kestramo-" + path.back() + ".tmp");
  if (!device) entries_[temporary] = Entry{};  // a stale one must not lend its bytes
  ++openHandles_;
  openLog_.push_back("out " + target);
  file = std::make_unique<MemoryOutputFile>(*this, target, temporary, device);
  return Status();
}

}  // namespace kestramo
