// The small helpers the drop-file formats share: the BASIC-style slices and the path of a file
// named in DOS form. Blanks, case, text values and rounding are the shared ones of
// platform/text.h and platform/numbers.h.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/dosfs.h"

namespace portico::dropfields {

// The first `count` characters (all of a shorter text).
inline std::string Left(std::string_view text, size_t count) {
  return std::string(text.substr(0, std::min(count, text.size())));
}
// The last `count` characters (all of a shorter text).
inline std::string Right(std::string_view text, size_t count) {
  return std::string(text.substr(text.size() - std::min(count, text.size())));
}
// `count` characters from the 1-based position `start`; empty beyond the end.
inline std::string Mid(std::string_view text, size_t start, size_t count = std::string_view::npos) {
  if (start < 1 || start > text.size()) return {};
  return std::string(text.substr(start - 1, count));
}

// A path as a drop file or the configuration writes it (DOS form, any case, its drive letter
// mapped through `paths`) as it is on disk; a relative path is taken in `directory` when that is
// not empty.
inline std::string ResolveDosPath(const platform::PathResolver& paths, std::string_view written,
                                  std::string_view directory) {
  bool absolute = !written.empty() && (written[0] == '/' || written[0] == '\\' ||
                                       (written.size() >= 2 && written[1] == ':'));
  if (absolute || directory.empty()) return paths.Path(std::string(written)).Resolve();
  return paths.Path(directory, written).Resolve();
}

}  // namespace portico::dropfields
