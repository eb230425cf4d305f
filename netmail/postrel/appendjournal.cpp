#include "netmail/postrel/appendjournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include "malldata/orderform.h"
#include "netmail/postrel/orderfilecheck.h"
#include "platform/filelock.h"

namespace postrel {

namespace {

using Identity = NotedAppend::Identity;
using platform::FileHandle;

constexpr size_t kPiece = 64 * 1024;
constexpr std::string_view kJournalName = "JOURNAL";
constexpr std::string_view kTailPrefix = "TAIL.";

// Paths are noted in hexadecimal: a name from another BBS may hold any byte but the slash.
std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

std::optional<std::string> FromHex(std::string_view hex) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = digit(hex[i]), low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

std::optional<int64_t> Number(std::string_view text) {
  if (text.empty() || text.size() > 19) return std::nullopt;
  int64_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return number;
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  for (size_t at = 0; at <= line.size();) {
    size_t blank = line.find(' ', at);
    if (blank == std::string_view::npos) blank = line.size();
    words.push_back(line.substr(at, blank - at));
    at = blank + 1;
  }
  return words;
}

Identity IdentityOf(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
          static_cast<int64_t>(st.st_size),
          static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// The identity of the regular file at `path`; nothing when there is none.
std::optional<Identity> IdentityAt(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return IdentityOf(st);
}

Result<Identity> IdentityOf(const FileHandle& file) {
  struct stat st;
  if (::fstat(file.fd(), &st) != 0) return platform::FailureFromErrno(errno, "stat", file.path());
  return IdentityOf(st);
}

std::string Absolute(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

std::string NameOf(const std::string& path) { return std::filesystem::path(path).filename(); }

// The text an append puts into the store order file: the received file's text with CR LF line
// ends, then the bytes of every tail, a piece at a time.
class AppendedText {
 public:
  AppendedText(const FileHandle& received, const std::vector<NotedAppend::Tail>& tails,
               std::string folder)
      : text_(received, kPiece), tails_(tails), folder_(std::move(folder)) {}

  // The next piece; empty at the end.
  Result<std::string> Next() {
    if (!textDone_) {
      Result<std::string> piece = text_.Next();
      if (!piece || !piece->empty()) return piece;
      if (text_.refusal()) {
        return Failure{platform::failure::kDeviceIoError,
                       "the received file has changed since it was checked: " + *text_.refusal()};
      }
      textDone_ = true;
    }
    // Tails noted while the text is written are read too: the vector may grow behind us.
    while (tail_ < tails_.size()) {
      const NotedAppend::Tail& tail = tails_[tail_];
      if (!tailFile_.isOpen()) {
        Result<FileHandle> opened =
            platform::OpenExisting(DosPath(folder_, tail.name), platform::Access::kRead);
        if (!opened) return opened.failure();
        tailFile_ = std::move(*opened);
        tailAt_ = 0;
      }
      const int64_t left = tail.length - tailAt_;
      if (left > 0) {
        Result<std::string> piece =
            platform::ReadAt(tailFile_, tailAt_, std::min<int64_t>(left, kPiece));
        if (!piece) return piece.failure();
        if (piece->empty()) {
          return Failure{platform::failure::kInputPastEnd,
                         tailFile_.path() + " is shorter than its note says"};
        }
        tailAt_ += static_cast<int64_t>(piece->size());
        return piece;
      }
      tailFile_.Close();
      ++tail_;
    }
    return std::string();
  }

 private:
  ReceivedOrderText text_;
  bool textDone_ = false;
  const std::vector<NotedAppend::Tail>& tails_;
  std::string folder_;
  size_t tail_ = 0;
  int64_t tailAt_ = 0;
  FileHandle tailFile_;
};

// Where an append stands in its store order file.
struct Standing {
  bool whole = false;           // the whole text is there
  int64_t matched = 0;          // the bytes of the text there from the start
  int64_t lastOrderStart = -1;  // the last order of the text that begins before `matched`
};

// Compares the store order file from `start` on with the text.
Result<Standing> Compare(const FileHandle& local, int64_t start, AppendedText& text) {
  Standing standing;
  char previous = '\n';
  for (;;) {
    Result<std::string> piece = text.Next();
    if (!piece) return piece.failure();
    if (piece->empty()) {
      standing.whole = true;
      return standing;
    }
    Result<std::string> there = platform::ReadAt(local, start + standing.matched, piece->size());
    if (!there) return there.failure();
    size_t same = 0;
    while (same < there->size() && (*there)[same] == (*piece)[same]) {
      if ((*piece)[same] == '\x01' && previous == '\n') {
        standing.lastOrderStart = standing.matched + static_cast<int64_t>(same);
      }
      previous = (*piece)[same];
      ++same;
    }
    standing.matched += static_cast<int64_t>(same);
    if (same < piece->size()) return standing;
  }
}

// A fresh text positioned at `offset`: the rest of the piece that holds it.
Result<std::string> SkipTo(AppendedText& text, int64_t offset) {
  int64_t at = 0;
  for (;;) {
    Result<std::string> piece = text.Next();
    if (!piece) return piece.failure();
    const int64_t size = static_cast<int64_t>(piece->size());
    if (piece->empty() || at + size > offset) {
      return piece->empty() ? std::string() : piece->substr(static_cast<size_t>(offset - at));
    }
    at += size;
  }
}

// Copies `length` bytes of `from` at `offset` into the new file `to`, made durable.
Status CopyOut(const FileHandle& from, int64_t offset, int64_t length, const std::string& to) {
  const int fd =
      ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, malldata::kOrderFileMode);
  if (fd < 0) return platform::FailureFromErrno(errno, "create", to);
  FileHandle out(fd, to);
  for (int64_t done = 0; done < length;) {
    Result<std::string> piece = platform::ReadAt(
        from, offset + done, static_cast<size_t>(std::min<int64_t>(length - done, kPiece)));
    if (!piece) return piece.failure();
    if (piece->empty())
      return Failure{platform::failure::kInputPastEnd, from.path() + " ended early"};
    if (Status written = platform::WriteAt(out, done, *piece); !written) return written;
    done += static_cast<int64_t>(piece->size());
  }
  return platform::SyncFile(out);
}

}  // namespace

Status AppendJournal::Note(const std::string& line) {
  if (!journal_.isOpen()) {
    const DosPath folder = site_.File(kAppendsFolder);
    if (Status made = EnsureFolder(folder); !made) return made;
    const std::string path = folder.Child(kJournalName).Resolve();
    const bool existed = ::access(path.c_str(), F_OK) == 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return platform::FailureFromErrno(errno, "open", path);
    journal_ = FileHandle(fd, path);
    // The journal's own name is on disk before the first note counts on it.
    if (!existed) {
      const std::string onDisk = folder.Resolve();
      const int folderFd = ::open(onDisk.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (folderFd < 0 || ::fsync(folderFd) != 0) {
        const int error = errno;
        if (folderFd >= 0) ::close(folderFd);
        return platform::FailureFromErrno(error, "sync", onDisk);
      }
      ::close(folderFd);
    }
  }
  if (Status written = platform::WriteAll(journal_, line + "\n"); !written) return written;
  if (::fdatasync(journal_.fd()) != 0) {
    return platform::FailureFromErrno(errno, "sync", journal_.path());
  }
  return Status::Ok();
}

Status AppendJournal::Append(const FileHandle& receivedFile, const DosPath& local) {
  Result<Identity> receivedIs = IdentityOf(receivedFile);
  if (!receivedIs) return receivedIs.failure();
  const std::string received = Absolute(receivedFile.path());
  if (receivedIs->size == 0) {  // no orders, and no file made for them
    settled_.emplace_back(received, *receivedIs);
    return Status::Ok();
  }
  Result<platform::LockedFile> locked =
      platform::OpenLockedForWriting(local, malldata::kOrderFileMode, site_.lockWait);
  if (!locked) return locked.failure();
  if (Status kept = malldata::KeepOrderFilePrivate(locked->file, local); !kept) return kept;
  Result<Identity> localIs = IdentityOf(locked->file);
  if (!localIs) return localIs.failure();
  NotedAppend append{
      received,      *receivedIs, Absolute(locked->file.path()), localIs->device, localIs->inode,
      localIs->size, {}};
  const size_t number = notes_.size();
  if (Status noted =
          Note("append " + std::to_string(number) + " " + Hex(append.received) + " " +
               std::to_string(receivedIs->device) + " " + std::to_string(receivedIs->inode) + " " +
               std::to_string(receivedIs->size) + " " + std::to_string(receivedIs->modifiedNs) +
               " " + Hex(append.local) + " " + std::to_string(append.localDevice) + " " +
               std::to_string(append.localInode) + " " + std::to_string(append.start));
      !noted) {
    return noted;
  }
  notes_.push_back(std::move(append));
  return Complete(notes_.back(), number, receivedFile, locked->file, nullptr);
}

Status AppendJournal::Complete(NotedAppend& append, size_t number, const FileHandle& received,
                               const FileHandle& local, Screen* screen) {
  const std::string folder = site_.File(kAppendsFolder).Resolve();
  Result<Identity> localIs = IdentityOf(local);
  if (!localIs) return localIs.failure();
  auto startAgainAtTheEnd = [&]() -> Status {
    append.localDevice = localIs->device;
    append.localInode = localIs->inode;
    append.start = localIs->size;
    return Note("target " + std::to_string(number) + " " + std::to_string(append.localDevice) +
                " " + std::to_string(append.localInode) + " " + std::to_string(append.start));
  };
  const std::string said = NameOf(append.received) + " to " + NameOf(append.local);
  if (localIs->device != append.localDevice || localIs->inode != append.localInode ||
      localIs->size < append.start) {
    // The store order file was emptied, deleted or replaced after the append stopped, so what
    // was appended left with it: the whole is appended again. An owner who took the file then
    // may see some of these orders twice; none is lost.
    if (screen) screen->Say("Appending " + said + " again, whole: the file was taken since");
    if (Status noted = startAgainAtTheEnd(); !noted) return noted;
  }

  std::optional<AppendedText> text(std::in_place, received, append.tails, folder);
  Result<Standing> standing = Compare(local, append.start, *text);
  if (!standing) return standing.failure();
  if (standing->whole) {
    settled_.emplace_back(append.received, append.receivedIs);
    return Status::Ok();
  }
  int64_t matched = standing->matched;
  int64_t after = localIs->size - append.start - matched;
  if (after > 0) {
    Result<std::string> next = platform::ReadAt(local, append.start + matched, 1);
    if (!next) return next.failure();
    if (!next->empty() && (*next)[0] != '\x01') {
      // What follows is no order's start. A door's order appended after the stop begins where
      // the append stopped, at an order start, and may share its first lines with the text's
      // next order: it begins at the last order start before the difference.
      if (standing->lastOrderStart >= 0) {
        matched = standing->lastOrderStart;
      } else {
        // Nothing the door writes: the bytes stay as they are and the whole follows them.
        if (screen) {
          screen->Say("Appending " + said +
                      " again, whole: the file holds other bytes where it "
                      "was begun");
        }
        if (Status noted = startAgainAtTheEnd(); !noted) return noted;
        matched = 0;
      }
      after = localIs->size - append.start - matched;
    }
  }
  if (after > 0) {
    // The orders a door appended after the stop wait aside, noted, and follow the text.
    const std::string tail = std::string(kTailPrefix) + std::to_string(++tailCount_);
    if (Status copied = CopyOut(local, append.start + matched, after, folder + "/" + tail);
        !copied) {
      return copied;
    }
    if (Status noted =
            Note("tail " + std::to_string(number) + " " + tail + " " + std::to_string(after));
        !noted) {
      return noted;
    }
    append.tails.push_back({tail, after});
  }
  text.emplace(received, append.tails, folder);
  Result<std::string> pending = SkipTo(*text, matched);
  if (!pending) return pending.failure();

  const int64_t from = append.start + matched;
  int64_t at = from;
  // Cut to where the text goes on; a fresh append (nothing there yet) has nothing to cut.
  Status written = localIs->size > from ? platform::Truncate(local, from) : Status::Ok();
  if (screen && written) {
    screen->Say("Finishing the append of " + said + ", which a stopped run began");
  }
  for (std::string piece = std::move(*pending); written && !piece.empty();) {
    written = platform::WriteAt(local, at, piece);
    at += static_cast<int64_t>(piece.size());
    Result<std::string> next = text->Next();
    if (!next) written = next.failure();
    if (written) piece = std::move(*next);
  }
  if (!written) {
    // Cut back to the length before the append, so no part of an order stays in the file; the
    // note and any tail stay for the next run to finish.
    (void)platform::Truncate(local, append.start);
    return written;
  }
  settled_.emplace_back(append.received, append.receivedIs);
  return Status::Ok();
}

Status AppendJournal::Settle() {
  if (settled_.empty() && notes_.empty()) return Status::Ok();
  // The appends are on disk before a received file goes, and the received files are gone for
  // good before the notes that would finish them again.
  if (Status synced = platform::SyncFileSystems({site_.Directory().Resolve()}); !synced) {
    return synced;
  }
  for (const auto& [received, identity] : settled_) {
    if (IdentityAt(received) != identity) continue;  // gone already, or another file by now
    if (::unlink(received.c_str()) != 0 && errno != ENOENT) {
      return platform::FailureFromErrno(errno, "delete", received);
    }
  }
  if (Status synced = platform::SyncFileSystems({site_.inbound.Resolve()}); !synced) return synced;
  journal_.Close();
  std::error_code error;
  std::filesystem::remove_all(site_.File(kAppendsFolder).Resolve(), error);
  if (error) {
    return platform::FailureFromErrno(error.value(), "remove",
                                      site_.File(kAppendsFolder).written());
  }
  notes_.clear();
  settled_.clear();
  tailCount_ = 0;
  return Status::Ok();
}

Status AppendJournal::Load(const DosPath& journalFile) {
  Result<std::string> bytes = platform::ReadWholeFile(journalFile, int64_t{1} << 30);
  if (!bytes) return bytes.failure();
  // A last line without its end is a note that was being written: its append had not begun.
  const std::string_view text(*bytes);
  size_t lineNumber = 0;
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string_view::npos; at = end + 1) {
    ++lineNumber;
    const std::vector<std::string_view> words = Words(text.substr(at, end - at));
    auto bad = [&] {
      return Failure{platform::failure::kDeviceIoError,
                     journalFile.written() + ": line " + std::to_string(lineNumber) +
                         " cannot be read; the appends it notes are left to the sysop"};
    };
    std::vector<std::optional<int64_t>> n;
    for (size_t i = 1; i < words.size(); ++i) n.push_back(Number(words[i]));
    auto numbers = [&](std::initializer_list<size_t> places) {
      return std::all_of(places.begin(), places.end(),
                         [&](size_t i) { return i < n.size() && n[i]; });
    };
    if (words[0] == "append" && words.size() == 11 && numbers({0, 2, 3, 4, 5, 7, 8, 9}) &&
        static_cast<size_t>(*n[0]) == notes_.size()) {
      std::optional<std::string> received = FromHex(words[2]), local = FromHex(words[7]);
      if (!received || !local) return bad();
      notes_.push_back({*received,
                        {static_cast<uint64_t>(*n[2]), static_cast<uint64_t>(*n[3]), *n[4], *n[5]},
                        *local,
                        static_cast<uint64_t>(*n[7]),
                        static_cast<uint64_t>(*n[8]),
                        *n[9],
                        {}});
    } else if (words[0] == "target" && words.size() == 5 && numbers({0, 1, 2, 3}) &&
               static_cast<size_t>(*n[0]) < notes_.size()) {
      NotedAppend& append = notes_[static_cast<size_t>(*n[0])];
      append.localDevice = static_cast<uint64_t>(*n[1]);
      append.localInode = static_cast<uint64_t>(*n[2]);
      append.start = *n[3];
    } else if (words[0] == "tail" && words.size() == 4 && numbers({0, 2}) &&
               static_cast<size_t>(*n[0]) < notes_.size() &&
               words[2].substr(0, kTailPrefix.size()) == kTailPrefix) {
      notes_[static_cast<size_t>(*n[0])].tails.push_back({std::string(words[2]), *n[2]});
      if (std::optional<int64_t> count = Number(words[2].substr(kTailPrefix.size()))) {
        tailCount_ = std::max(tailCount_, static_cast<int>(*count));
      }
    } else {
      return bad();
    }
  }

  return Status::Ok();
}

Status AppendJournal::SettleKeepingNotes() {
  if (settled_.empty()) return Status::Ok();
  if (Status synced = platform::SyncFileSystems({site_.Directory().Resolve()}); !synced) {
    return synced;
  }
  for (const auto& [received, identity] : settled_) {
    if (IdentityAt(received) != identity) continue;
    if (::unlink(received.c_str()) != 0 && errno != ENOENT) {
      return platform::FailureFromErrno(errno, "delete", received);
    }
  }
  if (Status synced = platform::SyncFileSystems({site_.inbound.Resolve()}); !synced) return synced;
  // The notes of the finished appends stay with the waiting one; their received files are gone,
  // so the next run passes over them.
  settled_.clear();
  return Status::Ok();
}

Status AppendJournal::FinishStopped(Screen& screen, Problems* problems) {
  const DosPath folder = site_.File(kAppendsFolder);
  const DosPath journalFile = folder.Child(kJournalName);
  if (!platform::FileExists(journalFile)) {
    // Tails without a journal were never noted: nothing was cut for them.
    std::error_code ignored;
    std::filesystem::remove_all(folder.Resolve(), ignored);
    return Status::Ok();
  }
  if (Status loaded = Load(journalFile); !loaded) return loaded;

  size_t finished = 0, waiting = 0;
  for (size_t number = 0; number < notes_.size(); ++number) {
    NotedAppend& append = notes_[number];
    // A received file that is gone was deleted once its append was on disk: that one is done.
    if (IdentityAt(append.received) != append.receivedIs) continue;
    Result<FileHandle> received = OpenReceivedFile(DosPath(append.received));
    if (!received) return received.failure();
    Result<platform::LockedFile> locked = platform::OpenLockedForWriting(
        DosPath(append.local), malldata::kOrderFileMode, site_.lockWait);
    if (!locked && problems != nullptr &&
        locked.failure().code == platform::failure::kDeviceTimeout) {
      // A door stopped while it held the store order file: this append, and sending the file,
      // wait for the next run; the note stays.
      problems->push_back(locked.failure().detail + "; finishing the append of " +
                          append.received + " waits for the next run, and so does sending " +
                          NameOf(append.local));
      screen.Say(NameOf(append.local) + " is locked by another program; its append waits");
      ++waiting;
      continue;
    }
    if (!locked) return locked.failure();
    if (Status kept = malldata::KeepOrderFilePrivate(locked->file, DosPath(append.local)); !kept)
      return kept;
    const size_t before = settled_.size();
    if (Status completed = Complete(append, number, *received, locked->file, &screen); !completed) {
      return Failure{completed.failure().code, "finishing the append of " + append.received +
                                                   " to " + append.local + ": " +
                                                   completed.failure().detail};
    }
    finished += settled_.size() - before;
  }
  if (finished > 0) {
    screen.Say("The appends a stopped run noted are whole: " + std::to_string(finished));
  }
  return waiting == 0 ? Settle() : SettleKeepingNotes();
}

Status FinishStoppedAppends(const Run& run) {
  AppendJournal journal(run.site);
  return journal.FinishStopped(run.screen, &run.problems);
}

Result<std::vector<std::string>> UnfinishedAppendTargets(const MallSite& site) {
  const DosPath journalFile = site.File(kAppendsFolder).Child(kJournalName);
  if (!platform::FileExists(journalFile)) return std::vector<std::string>{};
  AppendJournal journal(site);
  if (Status loaded = journal.Load(journalFile); !loaded) return loaded.failure();
  std::vector<std::string> targets;
  for (const NotedAppend& append : journal.notes()) {
    if (IdentityAt(append.received) == append.receivedIs) targets.push_back(append.local);
  }
  return targets;
}

bool IsAppendTarget(const std::vector<std::string>& targets, const DosPath& file) {
  if (targets.empty()) return false;  // no search for the file's name on disk
  const std::string absolute = Absolute(file.Resolve());
  return std::find(targets.begin(), targets.end(), absolute) != targets.end();
}

}  // namespace postrel
