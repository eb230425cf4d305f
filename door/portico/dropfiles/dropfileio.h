// The file side the drop-file formats share: reading a text file or a record of the BBS,
// replacing a text file whole, rewriting a record in place, and failures at a position number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/portico/dropfiles/dropfile.h"
#include "platform/status.h"

namespace portico::dropfiles {

// A failure of a drop file at its position number.
platform::Failure FailureAt(int code, int position, std::string detail);

// The bytes of a text file written as `written` (the drop file or one beside it); a drop file
// is small and nothing after its first megabyte is looked at.
platform::Result<std::string> ReadTextFile(const DropFileContext& context, std::string_view written,
                                           int position);
// `size` bytes at `offset` of a file; fewer at its end.
platform::Result<std::string> ReadRecord(const DropFileContext& context, std::string_view written,
                                         int64_t offset, size_t size, int position);
// Replaces the drop file whole, through a temporary name, keeping its name on disk and its mode.
platform::Status ReplaceTextFile(const DropFileContext& context, std::string_view written,
                                 std::string_view bytes, int position);
// Rewrites `bytes` at `offset` of an existing file, leaving the rest of it as it is.
platform::Status RewriteRecord(const DropFileContext& context, std::string_view written,
                               int64_t offset, std::string_view bytes, int position);

// Reads the drop file of a text format: its bytes go through `parse`, which gives a Status.
template <class Parse>
platform::Result<DropFileRead> ReadTextDropFile(const DropFileContext& context, int position,
                                                Parse parse) {
  auto bytes = ReadTextFile(context, context.dropFilePath, position);
  if (!bytes) return bytes.failure();
  platform::Status status = parse(std::string_view(*bytes));
  if (!status) return status.failure();
  return DropFileRead::kRead;
}

// The path with its last `count` characters replaced by `name` (a file beside it).
std::string Beside(std::string_view path, size_t count, std::string_view name);

}  // namespace portico::dropfiles
