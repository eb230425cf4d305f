#include "platform/folderindex.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include "platform/dosfs.h"
#include "platform/text.h"

namespace platform {

namespace {

// A folder with fewer names is read afresh each time: that costs no more than watching it.
constexpr size_t kKeptFrom = 32;
// The folders watched at one time; the one used longest ago makes room.
constexpr size_t kFoldersKept = 16;
// A kept folder is forgotten once the notes since it was last looked at number this many times
// its names: a folder that busy is cheaper read afresh when it is looked at again.
constexpr size_t kForgottenAfter = 4;
// The folders noted as too small to keep; past this many the notes start again.
constexpr size_t kSmallFoldersNoted = 64;

constexpr uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr uint32_t kGoneEvents = IN_DELETE_SELF | IN_IGNORED | IN_UNMOUNT;

// Network file systems tell no watcher of what another machine does there.
bool IsNetworkFileSystem(const std::string& folder) {
  struct statfs fs;
  if (::statfs(folder.c_str(), &fs) != 0) return true;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x65735546:  // FUSE
    case 0x01021997:  // 9P
    case 0x00C36400:  // Ceph
    case 0x5346414F:  // AFS
    case 0x73757245:  // Coda
      return true;
    default:
      return false;
  }
}

enum class Kind : unsigned char { kFile, kDirectory, kUnknown };

Kind KindOf(unsigned char type) {
  if (type == DT_REG) return Kind::kFile;
  if (type == DT_DIR) return Kind::kDirectory;
  return Kind::kUnknown;  // a link, or a file system that does not say
}

struct Entry {
  std::string name;
  Kind kind;
  bool present;
};

// The names of one folder in listing order; a removed name is marked until the list is tidied.
class Listing {
 public:
  void Add(std::string name, Kind kind) {
    std::vector<size_t>& variants = byUpper_[UpperCase(name)];
    for (size_t index : variants) {
      if (entries_[index].name == name) {
        entries_[index].kind = kind;
        return;
      }
    }
    variants.push_back(entries_.size());
    entries_.push_back({std::move(name), kind, true});
  }

  void Remove(std::string_view name) {
    auto found = byUpper_.find(UpperCase(name));
    if (found == byUpper_.end()) return;
    std::vector<size_t>& variants = found->second;
    for (size_t i = 0; i < variants.size(); ++i) {
      if (entries_[variants[i]].name != name) continue;
      entries_[variants[i]].present = false;
      variants.erase(variants.begin() + static_cast<long>(i));
      if (variants.empty()) byUpper_.erase(found);
      if (++removed_ > 64 && removed_ > entries_.size() / 2) Tidy();
      return;
    }
  }

  std::optional<std::string> Find(std::string_view name) const {
    auto found = byUpper_.find(UpperCase(name));
    if (found == byUpper_.end()) return std::nullopt;
    const std::string* smallest = nullptr;
    for (size_t index : found->second) {
      if (smallest == nullptr || entries_[index].name < *smallest) smallest = &entries_[index].name;
    }
    return *smallest;
  }

  size_t size() const { return entries_.size() - removed_; }
  std::vector<Entry>& entries() { return entries_; }

 private:
  void Tidy() {
    std::vector<Entry> kept;
    kept.reserve(size());
    for (Entry& entry : entries_) {
      if (entry.present) kept.push_back(std::move(entry));
    }
    entries_ = std::move(kept);
    removed_ = 0;
    byUpper_.clear();
    for (size_t i = 0; i < entries_.size(); ++i) byUpper_[UpperCase(entries_[i].name)].push_back(i);
  }

  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::vector<size_t>> byUpper_;
  size_t removed_ = 0;
};

bool ReadFolder(const std::string& folder, Listing& listing, int& error) {
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (d == nullptr) {
    error = errno;
    return false;
  }
  while (dirent* entry = ::readdir(d)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    listing.Add(std::string(name), KindOf(entry->d_type));
  }
  ::closedir(d);
  return true;
}

using FolderId = std::pair<dev_t, ino_t>;

struct Watched {
  Listing listing;
  int watch = -1;
  bool current = true;  // false once the kernel's queue overflowed: read again
  unsigned long lastUse = 0;
  size_t notesSinceUse = 0;
};

// The folders one index keeps: their listings, kept current through one inotify descriptor.
class Watcher {
 public:
  ~Watcher() { Reset(); }

  // The kept listing of `folder`, read now when it is not kept yet; nothing when the folder is
  // not kept (too small, not watchable, not readable) and `fresh` holds what was read, if anything.
  Listing* Current(const std::string& folder, Listing& fresh, int& error) {
    if (owner_ != ::getpid()) {  // a forked child must not take its parent's notes
      Reset();
      owner_ = ::getpid();
      notes_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    }
    Drain();
    struct stat st;
    if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0) {
      error = errno;
      return nullptr;
    }
    const FolderId id{st.st_dev, st.st_ino};
    auto kept = folders_.find(id);
    if (kept != folders_.end() && kept->second.current) {
      kept->second.lastUse = ++uses_;
      kept->second.notesSinceUse = 0;
      return &kept->second.listing;
    }
    if (kept != folders_.end()) {
      kept->second.listing = Listing();
      if (!ReadFolder(folder, kept->second.listing, error)) return nullptr;
      ++reads_;
      kept->second.current = true;
      kept->second.lastUse = ++uses_;
      kept->second.notesSinceUse = 0;
      return &kept->second.listing;
    }
    // A folder that was too small to keep is read as it is, unwatched, until it is large
    // enough: then the next look watches and keeps it.
    if (small_.count(id) != 0) {
      if (!ReadFolder(folder, fresh, error)) return nullptr;
      ++reads_;
      if (fresh.size() >= kKeptFrom) small_.erase(id);
      return nullptr;
    }
    // Watched before it is read, so nothing made meanwhile goes unnoticed.
    int watch = -1;
    if (notes_ >= 0 && !IsNetworkFileSystem(folder)) {
      watch = ::inotify_add_watch(notes_, folder.empty() ? "." : folder.c_str(),
                                  kNameEvents | IN_DELETE_SELF | IN_ONLYDIR);
    }
    if (!ReadFolder(folder, fresh, error)) {
      if (watch >= 0) ::inotify_rm_watch(notes_, watch);
      return nullptr;
    }
    ++reads_;
    if (watch < 0) return nullptr;
    if (fresh.size() < kKeptFrom) {
      ::inotify_rm_watch(notes_, watch);
      if (small_.size() >= kSmallFoldersNoted) small_.clear();
      small_.insert(id);
      return nullptr;
    }
    // A folder replaced under the same path while this one was watched has a watch of its own.
    if (auto old = byWatch_.find(watch); old != byWatch_.end() && old->second != id) {
      folders_.erase(old->second);
    }
    if (folders_.size() >= kFoldersKept) Forget(LeastRecentlyUsed());
    Watched& added = folders_[id];
    added.listing = std::move(fresh);
    added.watch = watch;
    added.lastUse = ++uses_;
    byWatch_[watch] = id;
    return &added.listing;
  }

  long reads() const { return reads_; }

 private:
  void Reset() {
    if (notes_ >= 0) ::close(notes_);
    notes_ = -1;
    folders_.clear();
    byWatch_.clear();
    small_.clear();
  }

  FolderId LeastRecentlyUsed() const {
    auto oldest = folders_.begin();
    for (auto it = folders_.begin(); it != folders_.end(); ++it) {
      if (it->second.lastUse < oldest->second.lastUse) oldest = it;
    }
    return oldest->first;
  }

  void Forget(const FolderId& id) {
    auto found = folders_.find(id);
    if (found == folders_.end()) return;
    ::inotify_rm_watch(notes_, found->second.watch);
    byWatch_.erase(found->second.watch);
    folders_.erase(found);
  }

  // Applies every note the kernel has queued since the last look.
  void Drain() {
    if (notes_ < 0) return;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
      ssize_t got = ::read(notes_, buffer, sizeof buffer);
      if (got <= 0) return;  // EAGAIN: nothing more
      for (ssize_t offset = 0; offset < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        Apply(*event);
      }
    }
  }

  void Apply(const inotify_event& event) {
    if (event.mask & IN_Q_OVERFLOW) {
      for (auto& [id, watched] : folders_) watched.current = false;
      return;
    }
    auto watched = byWatch_.find(event.wd);
    if (watched == byWatch_.end()) return;
    auto folder = folders_.find(watched->second);
    if (event.mask & kGoneEvents) {
      if (folder != folders_.end()) folders_.erase(folder);
      byWatch_.erase(watched);
      return;
    }
    if (folder == folders_.end() || event.len == 0) return;
    Watched& kept = folder->second;
    if (kept.current) {
      std::string name(event.name);
      if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
        kept.listing.Add(std::move(name),
                         (event.mask & IN_ISDIR) ? Kind::kDirectory : Kind::kUnknown);
      } else if (event.mask & (IN_DELETE | IN_MOVED_FROM)) {
        kept.listing.Remove(name);
      }
    }
    // A folder that changes much more than it is looked at (the folders of a drop file's path,
    // looked at once, or a busy temporary folder) is forgotten: read afresh when it is needed
    // again, it costs less than these notes did, and the changes there stop coming to this
    // program.
    if (++kept.notesSinceUse > kForgottenAfter * std::max(kKeptFrom, kept.listing.size())) {
      const FolderId id = folder->first;
      Forget(id);
    }
  }

  pid_t owner_ = 0;
  int notes_ = -1;
  std::map<FolderId, Watched> folders_;
  std::unordered_map<int, FolderId> byWatch_;
  std::set<FolderId> small_;  // read and found too small to keep (see Current)
  unsigned long uses_ = 0;
  long reads_ = 0;
};

// The kept listing of `folder` when `watcher` keeps it; else nothing, and `fresh` holds what was
// read (error 0) or the read's error.
Listing* ListingOf(Watcher* watcher, const std::string& folder, Listing& fresh, int& error) {
  if (watcher != nullptr) return watcher->Current(folder, fresh, error);
  ReadFolder(folder, fresh, error);
  return nullptr;
}

bool IsNormalFile(const std::string& folder, Entry& entry) {
  if (entry.kind == Kind::kFile) return true;
  if (entry.kind == Kind::kDirectory) return false;
  const std::string path = JoinPath(folder, entry.name);
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return false;
  if (S_ISREG(st.st_mode)) {
    entry.kind = Kind::kFile;  // a name changes kind only by being deleted and made again
    return true;
  }
  if (S_ISDIR(st.st_mode)) {
    entry.kind = Kind::kDirectory;
    return false;
  }
  return S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

struct FolderIndex::Kept {
  Watcher watcher;
};

FolderIndex::FolderIndex() : kept_(std::make_unique<Kept>()) {}
FolderIndex::~FolderIndex() = default;

long FolderIndex::FolderReads() const { return kept_->watcher.reads(); }

std::optional<std::string> FindNameInFolder(const std::string& folder, std::string_view name,
                                            FolderIndex* index) {
  Listing fresh;
  int error = 0;
  Watcher* watcher = index != nullptr ? &index->kept_->watcher : nullptr;
  if (Listing* kept = ListingOf(watcher, folder, fresh, error)) return kept->Find(name);
  return fresh.Find(name);
}

Result<std::vector<std::string>> FilesInFolder(const std::string& folder, std::string_view pattern,
                                               const std::string& shownAs, FolderIndex* index) {
  Listing fresh;
  int error = 0;
  Watcher* watcher = index != nullptr ? &index->kept_->watcher : nullptr;
  Listing* listing = ListingOf(watcher, folder, fresh, error);
  if (listing == nullptr && error != 0) return FailureFromErrno(error, "list", shownAs);
  if (listing == nullptr) listing = &fresh;
  std::vector<std::string> names;
  for (Entry& entry : listing->entries()) {
    if (entry.present && MatchesDosPattern(entry.name, pattern) && IsNormalFile(folder, entry)) {
      names.push_back(entry.name);
    }
  }
  return names;
}

}  // namespace platform
