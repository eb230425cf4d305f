#include "offline/ownerkit/storefile.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace ownerkit {

namespace {

// Store files are a record long; anything much larger is not one of ours to copy round.
constexpr int64_t kStoreFileLimit = 16 * 1024 * 1024;

platform::Result<std::string> ExistingBytes(const platform::DosPath& path) {
  if (!platform::FindExisting(path)) return std::string();
  return platform::ReadWholeFile(path, kStoreFileLimit);
}

}  // namespace

platform::Result<malldata::StoreRecord> LoadStore(const platform::DosPath& path) {
  platform::Result<std::string> bytes = ExistingBytes(path);
  if (!bytes) return bytes.failure();
  std::string record = malldata::SerializeStore(malldata::StoreRecord{});
  record.replace(0, std::min(bytes->size(), record.size()), bytes->substr(0, record.size()));
  return malldata::ParseStore(record);
}

}  // namespace ownerkit
