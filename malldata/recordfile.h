// Files of fixed-size records numbered from 1 (product and cart files): count, read, write and
// append one record, never trusting a length beyond what the file holds.
#pragma once

#include <string>

#include "malldata/fields.h"
#include "platform/dosfs.h"
#include "platform/filelock.h"
#include "platform/status.h"

namespace malldata {

// length / size rounded to the nearest whole number; a missing file has no records.
Result<int> CountRecords(const DosPath& path, size_t recordSize);
// Record `number` (1 to count) of an existing file; a last record cut short is filled with zero
// bytes; outside 1..count is failure 63.
Result<std::string> ReadRecord(const DosPath& path, int number, size_t recordSize);
// Writes `bytes` (one record) as record `number` (1 to count + 1), creating the file.
Status WriteRecord(const DosPath& path, int number, const std::string& bytes, mode_t mode = 0644);
// Writes `bytes` as record count + 1 under the whole-file lock and returns its number. A write
// that fails part way (a full disk) takes the file back to its old length.
Result<int> AppendRecord(const DosPath& path, const std::string& bytes, mode_t mode = 0644,
                         const platform::LockWait& wait = {});

}  // namespace malldata
