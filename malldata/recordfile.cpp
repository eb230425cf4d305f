#include "malldata/recordfile.h"

#include <cstdint>
#include <limits>
#include <optional>

#include "platform/filelock.h"

namespace malldata {

namespace {

Failure BadRecordNumber(const DosPath& path, int number, int64_t count) {
  return Failure{
      platform::failure::kBadRecordNumber,
      path.written() + ": record " + std::to_string(number) + " of " + std::to_string(count)};
}

Result<int> CountOpen(const platform::FileHandle& file, size_t recordSize) {
  Result<int64_t> length = platform::FileLength(file);
  if (!length) return length.failure();
  int64_t count = RecordCount(*length, static_cast<int64_t>(recordSize));
  if (count > std::numeric_limits<int>::max()) {
    return Failure{platform::failure::kOverflow, file.path() + ": too many records"};
  }
  return static_cast<int>(count);
}

}  // namespace

Result<int> CountRecords(const DosPath& path, size_t recordSize) {
  if (!platform::FindExisting(path)) return 0;
  Result<platform::FileHandle> file = platform::OpenExisting(path, platform::Access::kRead);
  if (!file) return file.failure();
  return CountOpen(*file, recordSize);
}

Result<std::string> ReadRecord(const DosPath& path, int number, size_t recordSize) {
  Result<platform::FileHandle> file = platform::OpenExisting(path, platform::Access::kRead);
  if (!file) return file.failure();
  Result<int> count = CountOpen(*file, recordSize);
  if (!count) return count.failure();
  if (number < 1 || number > *count) return BadRecordNumber(path, number, *count);
  Result<std::string> bytes = platform::ReadAt(
      *file, static_cast<int64_t>(number - 1) * static_cast<int64_t>(recordSize), recordSize);
  if (!bytes) return bytes.failure();
  bytes->resize(recordSize, '\0');
  return bytes;
}

Status WriteRecord(const DosPath& path, int number, const std::string& bytes, mode_t mode) {
  Result<platform::FileHandle> file =
      platform::OpenOrCreate(path, platform::Access::kReadWrite, mode);
  if (!file) return file.failure();
  Result<int> count = CountOpen(*file, bytes.size());
  if (!count) return count.failure();
  if (number < 1 || number > *count + 1) return BadRecordNumber(path, number, *count);
  return platform::WriteAt(
      *file, static_cast<int64_t>(number - 1) * static_cast<int64_t>(bytes.size()), bytes);
}

Result<int> AppendRecord(const DosPath& path, const std::string& bytes, mode_t mode,
                         const platform::LockWait& wait) {
  Result<platform::LockedFile> locked = platform::OpenLockedForWriting(path, mode, wait);
  if (!locked) return locked.failure();
  Result<int> count = CountOpen(locked->file, bytes.size());
  if (!count) return count.failure();
  Result<int64_t> length = platform::FileLength(locked->file);
  if (!length) return length.failure();
  int number = *count + 1;
  Status written = platform::WriteAt(
      locked->file, static_cast<int64_t>(*count) * static_cast<int64_t>(bytes.size()), bytes);
  if (!written) {
    // A record written part way (a full disk) would be counted as a whole one by every reader.
    (void)platform::Truncate(locked->file, *length);
    return written.failure();
  }
  return number;
}

}  // namespace malldata
