// Drop files are found in DOS form and any case through the platform's file services, and only
// regular files are opened (a FIFO named by a drop file would hang the start); their failures
// carry the position number of the format being read or written.
#include "door/portico/dropfiles/dropfileio.h"

#include <algorithm>
#include <utility>

#include "platform/dosfs.h"

namespace portico::dropfiles {
namespace {

// Drop files are small; nothing beyond this is ever looked at.
constexpr size_t kReadLimit = 1 << 20;

platform::DosPath OnDisk(const DropFileContext& context, std::string_view written) {
  return context.paths.Path(DropFileDiskPath(context, written));
}

platform::Failure At(platform::Failure failure, int position) {
  failure.position = position;
  return failure;
}

}  // namespace

platform::Failure FailureAt(int code, int position, std::string detail) {
  return platform::Failure{code, std::move(detail), position};
}

platform::Result<std::string> ReadTextFile(const DropFileContext& context, std::string_view written,
                                           int position) {
  auto file = platform::OpenExistingRegular(OnDisk(context, written), platform::Access::kRead);
  if (!file) return At(file.failure(), position);
  auto length = platform::FileLength(*file);
  if (!length) return At(length.failure(), position);
  auto bytes =
      platform::ReadAt(*file, 0, std::min<size_t>(static_cast<size_t>(*length), kReadLimit));
  if (!bytes) return At(bytes.failure(), position);
  return bytes;
}

platform::Result<std::string> ReadRecord(const DropFileContext& context, std::string_view written,
                                         int64_t offset, size_t size, int position) {
  auto file = platform::OpenExistingRegular(OnDisk(context, written), platform::Access::kRead);
  if (!file) return At(file.failure(), position);
  auto bytes = platform::ReadAt(*file, offset, size);
  if (!bytes) return At(bytes.failure(), position);
  return bytes;
}

platform::Status ReplaceTextFile(const DropFileContext& context, std::string_view written,
                                 std::string_view bytes, int position) {
  platform::Status status = platform::ReplaceFileAtomically(OnDisk(context, written), bytes);
  if (!status) return At(status.failure(), position);
  return status;
}

platform::Status RewriteRecord(const DropFileContext& context, std::string_view written,
                               int64_t offset, std::string_view bytes, int position) {
  auto file = platform::OpenExistingRegular(OnDisk(context, written), platform::Access::kReadWrite);
  if (!file) return At(file.failure(), position);
  platform::Status status = platform::WriteAt(*file, offset, bytes);
  if (!status) return At(status.failure(), position);
  return status;
}

std::string Beside(std::string_view path, size_t count, std::string_view name) {
  std::string result(path.substr(0, path.size() >= count ? path.size() - count : 0));
  result += name;
  return result;
}

}  // namespace portico::dropfiles
