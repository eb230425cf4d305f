// The table of drop-file formats and the reader and write-back that pick a format from it.
#include "door/portico/dropfiles/dropfile.h"

#include "door/portico/dropfields.h"
#include "door/portico/dropfiles/callinfo.h"
#include "door/portico/dropfiles/door32.h"
#include "door/portico/dropfiles/doorsys.h"
#include "door/portico/dropfiles/dorinfo.h"
#include "door/portico/dropfiles/gtuser.h"
#include "door/portico/dropfiles/pcboard.h"
#include "door/portico/dropfiles/sfdoors.h"
#include "door/portico/dropfiles/tribbs.h"
#include "door/portico/dropfiles/userinfo.h"
#include "door/portico/dropfiles/userssys.h"
#include "platform/text.h"

namespace portico {
namespace {

// In the order their names are tried.
const DropFileFormat* const kFormats[] = {
    &kPcboardSysFormat, &kUsersSysFormat,   &kDoorSysFormat,     &kCallinfoBbsFormat,
    &kDorinfoDefFormat, &kSfdoorsDatFormat, &kUserinfoDatFormat, &kGtuserBbsFormat,
    &kTribbsSysFormat,  &kDoor32SysFormat,
};

}  // namespace

std::span<const DropFileFormat* const> DropFileFormats() { return kFormats; }

const DropFileFormat* DropFileFormatOfPath(std::string_view path) {
  const std::string upperPath = platform::UpperCase(path);
  for (const DropFileFormat* format : kFormats) {
    if (format->matches(upperPath)) return format;
  }
  return nullptr;
}

const DropFileFormat* DropFileFormatOf(DropFileType type) {
  for (const DropFileFormat* format : kFormats) {
    if (format->type == type) return format;
  }
  return nullptr;
}

bool IsPcboardType(DropFileType type) {
  const DropFileFormat* format = DropFileFormatOf(type);
  return format != nullptr && format->pcboard;
}

platform::Result<DropFileRead> ReadDropFile(const DropFileContext& context, DropFileType type,
                                            CallerRecord& caller, SessionState& state) {
  const DropFileFormat* format = DropFileFormatOf(type);
  if (format == nullptr) return DropFileRead::kRead;
  return format->read(context, caller, state);
}

platform::Status WriteDropFile(const DropFileContext& context, DropFileType type,
                               const CallerRecord& caller, const SessionState& state) {
  const DropFileFormat* format = DropFileFormatOf(type);
  if (format == nullptr || format->writeBack == nullptr) return platform::Status::Ok();
  return format->writeBack(context, caller, state);
}

std::vector<std::string> DropFileLines(std::string_view bytes, int maxLines) {
  std::vector<std::string> lines;
  size_t end = bytes.find('\x1a');
  if (end != std::string_view::npos) bytes = bytes.substr(0, end);
  size_t pos = 0;
  while (pos < bytes.size() && static_cast<int>(lines.size()) < maxLines) {
    size_t stop = bytes.find_first_of("\r\n", pos);
    if (stop == std::string_view::npos) {
      lines.emplace_back(bytes.substr(pos));
      break;
    }
    lines.emplace_back(bytes.substr(pos, stop - pos));
    pos = stop + 1;
    if (bytes[stop] == '\r' && pos < bytes.size() && bytes[pos] == '\n') ++pos;
  }
  return lines;
}

std::string DropFileDiskPath(const DropFileContext& context, std::string_view written) {
  return dropfields::ResolveDosPath(context.paths, written, context.workingDirectory);
}

}  // namespace portico
