// DOS file names on a case-sensitive file system: every mall file is found whatever case it has
// on disk, DOS-form paths map to POSIX ones, and failures are values (platform/status.h).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/folderindex.h"
#include "platform/status.h"

namespace platform {

class DosPath;

// How a program's paths find their files: the drive table, the directory each DOS drive letter
// (upper case) stands for (Settings::driveRoots, STOREVIA_DRIVE_<X>), and the index of the
// folders it looks into (folderindex.h). A program makes one from its settings at start and
// makes its paths through it, the ones it is given (a drop file's, MAIL.CFG's folders) and the
// mall's; copies share one index. A path made without one maps every drive letter to the root
// and reads a folder afresh for every lookup.
class PathResolver {
 public:
  PathResolver() = default;
  explicit PathResolver(std::map<char, std::string> driveRoots);

  // `written` (either form), mapped through this resolver.
  DosPath Path(std::string written) const;
  // `name` inside `directory` (either form), mapped through this resolver.
  DosPath Path(std::string_view directory, std::string_view name) const;
  // The directory drive `letter` stands for: the table's, else the root.
  std::string DriveRoot(char letter) const;
  // The folder index its paths look names up in; null for a resolver made by default.
  FolderIndex* index() const { return shared_ ? &shared_->index : nullptr; }

 private:
  struct Shared {
    std::map<char, std::string> driveRoots;
    FolderIndex index;
  };
  std::shared_ptr<Shared> shared_;
};

// A file name as a program writes it: a bare DOS name ("SHOP1.STR", taken in the current
// directory), a DOS-form path ("C:\MALL\SHOP1.STR", "..\INBOUND") or a POSIX path. A path
// keeps the resolver it was made through (PathResolver::Path) and hands it to its children.
class DosPath {
 public:
  DosPath() = default;
  DosPath(std::string written) : written_(std::move(written)) {}
  DosPath(const char* written) : written_(written) {}
  // `name` inside `directory` (either form).
  DosPath(std::string_view directory, std::string_view name);

  const std::string& written() const { return written_; }
  // `name` inside this directory, through the same resolver.
  DosPath Child(std::string_view name) const;
  // The POSIX form: backslashes become slashes, a drive letter "X:" becomes the directory the
  // resolver's drive table names for X (the root when it names none). The case is left as
  // written.
  std::string PosixForm() const;
  // The path on disk: each component matched without regard to case against what exists; a
  // component that exists in no case (and all after it) keeps the case written, so a file
  // created there gets the written case while an existing variant is reused.
  std::string Resolve() const;
  // The last component as written.
  std::string Name() const;
  const PathResolver& resolver() const { return resolver_; }

 private:
  friend class PathResolver;

  std::string written_;
  PathResolver resolver_;
};

// `name` inside the POSIX path `folder`; an empty folder or "." gives the name alone.
std::string JoinPath(const std::string& folder, std::string_view name);

// Compares two DOS names without regard to case (ASCII letters only, as DOS does).
bool SameDosName(std::string_view a, std::string_view b);
// DOS wildcard match without regard to case: "*" any run, "?" any one character. "*.*" matches
// every name, a name without a dot included.
bool MatchesDosPattern(std::string_view name, std::string_view pattern);

// An open file descriptor, closed when the handle goes.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd, std::string path = {}) : fd_(fd), path_(std::move(path)) {}
  FileHandle(FileHandle&& other) noexcept;
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();

  int fd() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }
  // The path on disk it was opened as.
  const std::string& path() const { return path_; }
  void Close();

 private:
  int fd_ = -1;
  std::string path_;
};

enum class Access { kRead, kReadWrite, kAppend };

// Opens an existing file in whatever case it has on disk; a missing file is failure 53.
Result<FileHandle> OpenExisting(const DosPath& path, Access access);
// OpenExisting for a path outside data names (a BBS's drop file and the files it points at):
// opened without waiting, and only a regular file; a FIFO, a device or a folder is failure 75
// at once instead of a hang or endless bytes.
Result<FileHandle> OpenExistingRegular(const DosPath& path, Access access);
// Opens the file, creating it (with `mode`, subject to the umask) when no case variant exists.
Result<FileHandle> OpenOrCreate(const DosPath& path, Access access, mode_t mode = 0644);
// Creates the file empty, or empties the existing variant. A new file gets `mode`.
Result<FileHandle> CreateOrTruncate(const DosPath& path, mode_t mode = 0644);

// The on-disk path of an existing file (any case), or nothing.
std::optional<std::string> FindExisting(const DosPath& path);
bool FileExists(const DosPath& path);
// Whether the path (any case) is a symbolic link itself, whatever it points at.
bool IsSymbolicLink(const DosPath& path);
// The length in bytes of an existing file.
Result<int64_t> FileLength(const DosPath& path);
Result<int64_t> FileLength(const FileHandle& file);

// Reads up to `length` bytes at `offset`; fewer at the end of the file (never more).
Result<std::string> ReadAt(const FileHandle& file, int64_t offset, size_t length);
// The same into `buffer` (a scan's buffer, used again for each piece); returns how many bytes came.
Result<size_t> ReadAtInto(const FileHandle& file, int64_t offset, char* buffer, size_t length);
// Writes all of `bytes` at `offset`.
Status WriteAt(const FileHandle& file, int64_t offset, std::string_view bytes);
// Writes all of `bytes` at the current position (the end for an append handle).
Status WriteAll(const FileHandle& file, std::string_view bytes);
Status Truncate(const FileHandle& file, int64_t length);
Status SyncFile(const FileHandle& file);
// Makes everything written so far to the file systems holding `pathsOnDisk` durable: one sync of
// each file system however many files were written there, cheaper than a sync of every file.
Status SyncFileSystems(const std::vector<std::string>& pathsOnDisk);

// The whole content of an existing file; a file longer than `limit` is failure 57.
Result<std::string> ReadWholeFile(const DosPath& path, int64_t limit = 64 * 1024 * 1024);

// Deletes the file in whatever case it has on disk. A missing file is no error; any other
// failure (a directory, no permission) is reported.
Status DeleteFile(const DosPath& path);
// Renames `from` (any case) to `to` (reusing the case of an existing variant of `to`, which is
// replaced).
Status RenameFile(const DosPath& from, const DosPath& to);

// Writes `contents` to a temporary name in the target's directory, syncs it and renames it over
// the target (reusing the case of an existing variant), so readers see the old file or the new
// one, never a part. A new file gets `mode`.
Status ReplaceFileAtomically(const DosPath& path, std::string_view contents, mode_t mode = 0644);
// What a file is to hold.
struct FileContents {
  DosPath path;
  std::string contents;
};
// Replaces each of `files` as ReplaceFileAtomically does, with one sync of their file system for
// all of them instead of two syncs for each: every new content is durable before any takes its
// name. A failure leaves the files not yet replaced as they were.
Status ReplaceFilesAtomically(const std::vector<FileContents>& files, mode_t mode = 0644);
// A fresh, unused name in the directory of `path` for a temporary file ("<name>.<pid>.<n>~").
std::string TemporaryNameBeside(const DosPath& path);

// Names of the normal files (not directories) of `directory` matching the DOS `pattern`
// without regard to case, as they are on disk, in the order the folder was listed (names made
// since then last).
Result<std::vector<std::string>> ListFiles(const DosPath& directory, std::string_view pattern);

}  // namespace platform
