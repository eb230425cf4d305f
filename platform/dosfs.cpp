#include "platform/dosfs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/folderindex.h"
#include "platform/text.h"

namespace platform {

namespace {

// One backslash anywhere is enough, so "..\INBOUND" counts. A bare "SHOP1.STR" does not, and
// PosixForm returns it untouched.
bool IsDosForm(std::string_view p) {
  if (p.find('\\') != std::string_view::npos) return true;
  return p.size() >= 2 && p[1] == ':' &&
         ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

std::vector<std::string> SplitComponents(std::string_view p) {
  std::vector<std::string> parts;
  size_t start = 0;
  // Empty pieces are dropped, so "/a//b/" gives "a" and "b". After the last piece start becomes
  // size + 1, which ends the loop.
  while (start <= p.size()) {
    size_t slash = p.find('/', start);
    if (slash == std::string_view::npos) slash = p.size();
    if (slash > start) parts.emplace_back(p.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

bool Exists(const std::string& p) {
  struct stat st;
  // lstat does not follow links, so a symbolic link whose target is gone still counts as an
  // existing name.
  return lstat(p.c_str(), &st) == 0;
}

// The entry of `dir` equal to `name` without regard to case; the smallest such name when
// several variants exist, so the choice does not depend on directory order.
std::optional<std::string> FindVariant(const std::string& dir, const std::string& name,
                                       const PathResolver& resolver) {
  return FindNameInFolder(dir, name, resolver.index());
}

int OpenFlags(Access access) {
  switch (access) {
    case Access::kRead:
      return O_RDONLY;
    case Access::kReadWrite:
      return O_RDWR;
    case Access::kAppend:
      // O_APPEND puts each write at the end of the file as it is then, even when another handle
      // has made it longer since the open.
      return O_WRONLY | O_APPEND;
  }
  return O_RDONLY;
}

Result<FileHandle> OpenResolved(const std::string& onDisk, int flags, mode_t mode,
                                const DosPath& path) {
  int fd;
  do {
    fd = ::open(onDisk.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return FailureFromErrno(errno, "open", path.written());
  // Only a folder opened for reading gets this far (for writing, open refuses it: EISDIR).
  struct stat st;
  if ((flags & O_ACCMODE) == O_RDONLY && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return Failure{failure::kPathFileAccessError, "open " + path.written() + ": is a directory"};
  }
  return FileHandle(fd, onDisk);
}

// Opens `onDisk` with `flags`, creating it when it does not exist. An existing file is opened
// without O_CREAT: on many kernels (Linux before 6.12) a create locks the folder against every
// other create, delete and create-open in it, even when the file is there already, and the
// shared files of a busy mall are opened that way for every order.
Result<FileHandle> OpenCreating(const std::string& onDisk, int flags, mode_t mode,
                                const DosPath& path) {
  Result<FileHandle> existing = OpenResolved(onDisk, flags, 0, path);
  if (existing || existing.failure().code != failure::kFileNotFound) return existing;
  return OpenResolved(onDisk, flags | O_CREAT, mode, path);
}

}  // namespace

PathResolver::PathResolver(std::map<char, std::string> driveRoots)
    : shared_(std::make_shared<Shared>()) {
  shared_->driveRoots = std::move(driveRoots);
}

DosPath PathResolver::Path(std::string written) const {
  DosPath path(std::move(written));
  path.resolver_ = *this;
  return path;
}

DosPath PathResolver::Path(std::string_view directory, std::string_view name) const {
  DosPath path(directory, name);
  path.resolver_ = *this;
  return path;
}

std::string PathResolver::DriveRoot(char letter) const {
  if (shared_) {
    const auto root = shared_->driveRoots.find(UpperCaseChar(letter));
    if (root != shared_->driveRoots.end() && !root->second.empty()) return root->second;
  }
  return "/";
}

std::string JoinPath(const std::string& folder, std::string_view name) {
  if (folder.empty() || folder == ".") return std::string(name);
  return folder + (folder.back() == '/' ? "" : "/") + std::string(name);
}

DosPath::DosPath(std::string_view directory, std::string_view name) {
  written_ = std::string(directory);
  // No separator is added after a bare drive: "C:" and "NAME" give "C:NAME", which PosixForm
  // places in the drive's directory. "C:\MALL" and "A" give "C:\MALL\A", while "/mall" and "A"
  // give "/mall/A".
  if (!written_.empty() && written_.back() != '/' && written_.back() != '\\' &&
      !(written_.size() == 2 && written_[1] == ':')) {
    written_ += IsDosForm(directory) ? '\\' : '/';
  }
  written_ += name;
}

DosPath DosPath::Child(std::string_view name) const { return resolver_.Path(written_, name); }

std::string DosPath::PosixForm() const {
  if (!IsDosForm(written_)) return written_;
  std::string rest = written_;
  std::string prefix;
  if (rest.size() >= 2 && rest[1] == ':') {
    prefix = resolver_.DriveRoot(rest[0]);
    rest = rest.substr(2);
    // "C:NAME" is relative to the drive's directory, like "C:\NAME" here.
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  }
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  if (!prefix.empty()) {
    size_t skip = 0;
    while (skip < rest.size() && rest[skip] == '/') ++skip;
    return prefix + rest.substr(skip);
  }
  return rest;
}

std::string DosPath::Resolve() const {
  std::string posix = PosixForm();
  if (posix.empty()) return posix;
  if (Exists(posix)) return posix;
  bool absolute = posix[0] == '/';
  std::string current = absolute ? "/" : "";
  bool matching = true;
  for (const std::string& part : SplitComponents(posix)) {
    std::string exact = current.empty() ? part : JoinPath(current, part);
    if (matching && part != "." && part != ".." && !Exists(exact)) {
      std::optional<std::string> variant =
          FindVariant(current.empty() ? "." : current, part, resolver_);
      if (variant) {
        current = current.empty() ? *variant : JoinPath(current, *variant);
        continue;
      }
      matching = false;
    }
    current = exact;
  }
  if (posix.size() > 1 && posix.back() == '/') current += '/';
  return current;
}

// Working on the POSIX form makes "C:NAME" give "NAME". A path that ends in a separator gives an
// empty name.
std::string DosPath::Name() const {
  std::string posix = PosixForm();
  size_t slash = posix.find_last_of('/');
  return slash == std::string::npos ? posix : posix.substr(slash + 1);
}

bool SameDosName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperCaseChar(a[i]) != UpperCaseChar(b[i])) return false;
  }
  return true;
}

bool MatchesDosPattern(std::string_view name, std::string_view pattern) {
  if (pattern == "*.*") return true;
  // Iterative wildcard match with one backtrack point for the last "*".
  size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || UpperCaseChar(pattern[p]) == UpperCaseChar(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      // Let the last star take one more character and try the rest of the pattern again. For
      // "A.B.STR" against "*.STR" the first dot matches but "B" is not "S", so the star grows
      // until it covers "A.B" and ".STR" fits. Earlier stars never need another try.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Stars left over match nothing, so "ORDER." fits "ORDER.*"; anything else left over means the
  // name was too short.
  return p == pattern.size();
}

FileHandle::FileHandle(FileHandle&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)) {
  // The source gives up the descriptor, or both destructors would close it.
  other.fd_ = -1;
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  // Without this test a self-assignment would close the descriptor and then lose it.
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

FileHandle::~FileHandle() { Close(); }

void FileHandle::Close() {
  if (fd_ >= 0) ::close(fd_);
  // A second Close must do nothing, since the system may already have given the same number to
  // another file.
  fd_ = -1;
}

Result<FileHandle> OpenExisting(const DosPath& path, Access access) {
  // A name as it is on disk opens at the first try; only a miss costs the look-up below, which
  // gives the answer it always gave.
  if (const std::string posix = path.PosixForm(); !posix.empty()) {
    Result<FileHandle> direct = OpenResolved(posix, OpenFlags(access), 0, path);
    if (direct) return direct;
  }
  std::optional<std::string> onDisk = FindExisting(path);
  if (!onDisk) {
    return Failure{failure::kFileNotFound, "open " + path.written() + ": file not found"};
  }
  return OpenResolved(*onDisk, OpenFlags(access), 0, path);
}

Result<FileHandle> OpenExistingRegular(const DosPath& path, Access access) {
  std::optional<std::string> onDisk = FindExisting(path);
  if (!onDisk) {
    return Failure{failure::kFileNotFound, "open " + path.written() + ": file not found"};
  }
  // O_NONBLOCK: opening a FIFO for reading would wait for a writer that may never come.
  Result<FileHandle> file = OpenResolved(*onDisk, OpenFlags(access) | O_NONBLOCK, 0, path);
  if (!file) return file;
  struct stat st;
  if (fstat(file->fd(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return Failure{failure::kPathFileAccessError,
                   "open " + path.written() + ": not a regular file"};
  }
  const int flags = fcntl(file->fd(), F_GETFL);
  if (flags >= 0) fcntl(file->fd(), F_SETFL, flags & ~O_NONBLOCK);
  return file;
}

Result<FileHandle> OpenOrCreate(const DosPath& path, Access access, mode_t mode) {
  int flags = OpenFlags(access);
  if (access == Access::kRead) flags = O_RDWR;  // creating needs write access
  return OpenCreating(path.Resolve(), flags, mode, path);
}

Result<FileHandle> CreateOrTruncate(const DosPath& path, mode_t mode) {
  return OpenCreating(path.Resolve(), O_RDWR | O_TRUNC, mode, path);
}

std::optional<std::string> FindExisting(const DosPath& path) {
  // A name as it is on disk is found by one look; only another case costs a search.
  std::string posix = path.PosixForm();
  if (!posix.empty() && Exists(posix)) return posix;
  std::string onDisk = path.Resolve();
  if (onDisk.empty() || !Exists(onDisk)) return std::nullopt;
  return onDisk;
}

bool FileExists(const DosPath& path) {
  struct stat st;
  // A name as it is on disk is answered by one look (as the look-up below would answer it).
  if (const std::string posix = path.PosixForm(); !posix.empty() && stat(posix.c_str(), &st) == 0)
    return S_ISREG(st.st_mode);
  std::optional<std::string> onDisk = FindExisting(path);
  if (!onDisk) return false;
  return stat(onDisk->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsSymbolicLink(const DosPath& path) {
  std::optional<std::string> onDisk = FindExisting(path);
  struct stat st;
  return onDisk && lstat(onDisk->c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

Result<int64_t> FileLength(const DosPath& path) {
  struct stat st;
  if (const std::string posix = path.PosixForm(); !posix.empty() && stat(posix.c_str(), &st) == 0)
    return static_cast<int64_t>(st.st_size);  // the name as it is on disk, found by one look
  std::optional<std::string> onDisk = FindExisting(path);
  if (!onDisk) {
    return Failure{failure::kFileNotFound, "length of " + path.written() + ": file not found"};
  }
  if (stat(onDisk->c_str(), &st) != 0) return FailureFromErrno(errno, "stat", path.written());
  return static_cast<int64_t>(st.st_size);
}

Result<int64_t> FileLength(const FileHandle& file) {
  struct stat st;
  if (fstat(file.fd(), &st) != 0) return FailureFromErrno(errno, "stat", file.path());
  return static_cast<int64_t>(st.st_size);
}

Result<std::string> ReadAt(const FileHandle& file, int64_t offset, size_t length) {
  std::string bytes(length, '\0');
  Result<size_t> got = ReadAtInto(file, offset, bytes.data(), length);
  if (!got) return got.failure();
  bytes.resize(*got);
  return bytes;
}

Result<size_t> ReadAtInto(const FileHandle& file, int64_t offset, char* buffer, size_t length) {
  size_t got = 0;
  while (got < length) {
    ssize_t n = ::pread(file.fd(), buffer + got, length - got,
                        static_cast<off_t>(offset + static_cast<int64_t>(got)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return FailureFromErrno(errno, "read", file.path());
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

Status WriteAt(const FileHandle& file, int64_t offset, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // A partial write continues where it stopped: if 4 of 10 bytes went out, the next call writes
    // 6 at offset + 4. On failure the bytes already written stay in the file.
    ssize_t n = ::pwrite(file.fd(), bytes.data() + done, bytes.size() - done,
                         static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return FailureFromErrno(errno, "write", file.path());
    }
    done += static_cast<size_t>(n);
  }
  return Status::Ok();
}

Status WriteAll(const FileHandle& file, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // Each call starts at the handle's position, so contents that need several calls stay together
    // only while other writers are kept out, for example by a lock.
    ssize_t n = ::write(file.fd(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return FailureFromErrno(errno, "write", file.path());
    }
    done += static_cast<size_t>(n);
  }
  return Status::Ok();
}

Status Truncate(const FileHandle& file, int64_t length) {
  // A length beyond the present end extends the file with zero bytes.
  while (::ftruncate(file.fd(), static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) return FailureFromErrno(errno, "truncate", file.path());
  }
  return Status::Ok();
}

Status SyncFile(const FileHandle& file) {
  if (::fsync(file.fd()) != 0) return FailureFromErrno(errno, "sync", file.path());
  return Status::Ok();
}

Status SyncFileSystems(const std::vector<std::string>& pathsOnDisk) {
  // Devices already synced. syncfs flushes a whole file system, so three paths on two devices cost
  // two syncs.
  std::vector<dev_t> synced;
  for (const std::string& path : pathsOnDisk) {
    int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FailureFromErrno(errno, "sync", path);
    // The handle closes the descriptor on each way out of this round, the early returns and the
    // continue included.
    FileHandle handle(fd, path);
    struct stat st;
    if (::fstat(fd, &st) != 0) return FailureFromErrno(errno, "sync", path);
    if (std::find(synced.begin(), synced.end(), st.st_dev) != synced.end()) continue;
    if (::syncfs(fd) != 0) return FailureFromErrno(errno, "sync", path);
    synced.push_back(st.st_dev);
  }
  return Status::Ok();
}

Result<std::string> ReadWholeFile(const DosPath& path, int64_t limit) {
  Result<FileHandle> file = OpenExisting(path, Access::kRead);
  if (!file) return file.failure();
  // Read in pieces up to the limit rather than trusting the length reported beforehand.
  std::string content;
  constexpr size_t kPiece = 64 * 1024;
  const auto piece = std::make_unique_for_overwrite<char[]>(kPiece);
  for (;;) {
    Result<size_t> got =
        ReadAtInto(*file, static_cast<int64_t>(content.size()), piece.get(), kPiece);
    if (!got) return got.failure();
    content.append(piece.get(), *got);
    if (static_cast<int64_t>(content.size()) > limit) {
      return Failure{failure::kDeviceIoError, "read " + path.written() + ": file too large"};
    }
    if (*got < kPiece) break;
  }
  return content;
}

Status DeleteFile(const DosPath& path) {
  std::optional<std::string> onDisk = FindExisting(path);
  if (!onDisk) return Status::Ok();
  // If another process removed the name after the lookup, the wanted result is already there, so
  // ENOENT is no failure.
  if (::unlink(onDisk->c_str()) != 0 && errno != ENOENT) {
    return FailureFromErrno(errno, "delete", path.written());
  }
  return Status::Ok();
}

Status RenameFile(const DosPath& from, const DosPath& to) {
  std::optional<std::string> source = FindExisting(from);
  if (!source)
    return Failure{failure::kFileNotFound, "rename " + from.written() + ": file not found"};
  std::string target = to.Resolve();
  if (::rename(source->c_str(), target.c_str()) != 0) {
    return FailureFromErrno(errno, "rename", from.written());
  }
  return Status::Ok();
}

namespace {

// The next passing name for the file `target` (as on disk), unique within this process.
std::string TemporaryNameFor(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  return target + "." + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1)) +
         "~";
}

}  // namespace

std::string TemporaryNameBeside(const DosPath& path) {
  std::string target = path.Resolve();
  for (;;) {
    std::string candidate = TemporaryNameFor(target);
    if (!Exists(candidate)) return candidate;
  }
}

namespace {

// A file written whole under a temporary name beside its target, not yet renamed over it.
struct WrittenBeside {
  std::string temporary;
  std::string target;
};

// Writes `contents` under a fresh temporary name beside `path`'s file, which keeps the mode of
// the file it will replace (`mode` for a new one); synced first when `sync` says so.
Result<WrittenBeside> WriteBeside(const DosPath& path, std::string_view contents, mode_t mode,
                                  bool sync) {
  std::string target = path.Resolve();
  struct stat st;
  if (stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;
  // A name another file has already is passed over by the exclusive create itself.
  std::string temporary;
  int fd = -1;
  do {
    temporary = TemporaryNameFor(target);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EEXIST);
  if (fd < 0) return FailureFromErrno(errno, "create", temporary);
  // A failure names the file being replaced, not the passing name it is written under.
  FileHandle file(fd, target);
  Status written = WriteAll(file, contents);
  if (written && sync) written = SyncFile(file);
  file.Close();
  if (!written) {
    ::unlink(temporary.c_str());
    return written.failure();
  }
  return WrittenBeside{std::move(temporary), std::move(target)};
}

std::string DirectoryOf(const std::string& onDisk) {
  size_t slash = onDisk.find_last_of('/');
  return slash == std::string::npos ? "." : onDisk.substr(0, slash + 1);
}

// Makes the renames in `directory` durable.
void SyncDirectory(const std::string& directory) {
  int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

}  // namespace

Status ReplaceFileAtomically(const DosPath& path, std::string_view contents, mode_t mode) {
  Result<WrittenBeside> written = WriteBeside(path, contents, mode, /*sync=*/true);
  if (!written) return written.failure();
  if (::rename(written->temporary.c_str(), written->target.c_str()) != 0) {
    Status renamed = FailureFromErrno(errno, "rename", path.written());
    ::unlink(written->temporary.c_str());
    return renamed;
  }
  SyncDirectory(DirectoryOf(written->target));
  return Status::Ok();
}

Status ReplaceFilesAtomically(const std::vector<FileContents>& files, mode_t mode) {
  std::vector<WrittenBeside> written;
  auto removeUnrenamed = [&](size_t from) {
    for (size_t i = from; i < written.size(); ++i) ::unlink(written[i].temporary.c_str());
  };
  std::vector<std::string> directories;
  for (const FileContents& file : files) {
    Result<WrittenBeside> beside = WriteBeside(file.path, file.contents, mode, /*sync=*/false);
    if (!beside) {
      removeUnrenamed(0);
      return beside.failure();
    }
    std::string directory = DirectoryOf(beside->target);
    if (std::find(directories.begin(), directories.end(), directory) == directories.end()) {
      directories.push_back(directory);
    }
    written.push_back(std::move(*beside));
  }
  // Every new content durable before any of them takes its file's name.
  if (Status synced = SyncFileSystems(directories); !synced) {
    removeUnrenamed(0);
    return synced;
  }
  for (size_t i = 0; i < written.size(); ++i) {
    if (::rename(written[i].temporary.c_str(), written[i].target.c_str()) != 0) {
      Status renamed = FailureFromErrno(errno, "rename", files[i].path.written());
      removeUnrenamed(i);
      return renamed;
    }
  }
  for (const std::string& directory : directories) SyncDirectory(directory);
  return Status::Ok();
}

Result<std::vector<std::string>> ListFiles(const DosPath& directory, std::string_view pattern) {
  std::string dir = directory.written().empty() ? "." : directory.Resolve();
  return FilesInFolder(dir, pattern, directory.written(), directory.resolver().index());
}

}  // namespace platform
