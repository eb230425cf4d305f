#include "platform/zipwriter.h"

#include <sys/stat.h>

#include <zip.h>

#include <cstdlib>
#include <cstring>

#include "platform/ziperrors.h"

namespace platform {

Status WriteArchive(const std::string& archivePath, const std::vector<ArchiveEntry>& entries) {
  int error = 0;
  zip_t* archive = zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
  if (archive == nullptr) {
    if (error == ZIP_ER_EXISTS) {
      return Failure{failure::kFileAlreadyExists, archivePath + " exists already"};
    }
    return Failure{failure::kDeviceIoError,
                   "cannot create " + archivePath + ": " + ZipErrorText(error)};
  }
  for (const ArchiveEntry& entry : entries) {
    zip_source_t* source = nullptr;
    if (!entry.sourcePath.empty()) {
      source = zip_source_file(archive, entry.sourcePath.c_str(), 0, -1);
    } else {
      // libzip frees the copy when the archive is written.
      void* copy = std::malloc(entry.bytes.size() + 1);
      if (copy != nullptr) std::memcpy(copy, entry.bytes.data(), entry.bytes.size());
      source = copy == nullptr ? nullptr : zip_source_buffer(archive, copy, entry.bytes.size(), 1);
    }
    const zip_int64_t index = source == nullptr ? -1
                                                : zip_file_add(archive, entry.name.c_str(), source,
                                                               ZIP_FL_ENC_CP437 | ZIP_FL_OVERWRITE);
    if (index >= 0 && entry.unixMode != 0) {
      // The source now belongs to the archive; a failure here leaves nothing to free but it.
      const zip_uint32_t attributes = (S_IFREG | (entry.unixMode & 07777)) << 16;
      if (zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                           ZIP_OPSYS_UNIX, attributes) < 0) {
        std::string why = ZipArchiveErrorText(archive);
        zip_discard(archive);
        return Failure{failure::kDeviceIoError,
                       "cannot mark " + entry.name + " in " + archivePath + ": " + why};
      }
    }
    if (index < 0) {
      std::string why = ZipArchiveErrorText(archive);
      if (source != nullptr) zip_source_free(source);
      zip_discard(archive);
      return Failure{failure::kFileNotFound,
                     "cannot add " + (entry.sourcePath.empty() ? entry.name : entry.sourcePath) +
                         " to " + archivePath + ": " + why};
    }
  }
  // libzip gives the new file the permissions the umask leaves; the program is single-threaded.
  const mode_t previousMask = ::umask(077);
  const int closed = zip_close(archive);
  ::umask(previousMask);
  if (closed < 0) {
    std::string why = ZipArchiveErrorText(archive);
    zip_discard(archive);
    return Failure{failure::kDeviceIoError, "cannot write " + archivePath + ": " + why};
  }
  return Status::Ok();
}

}  // namespace platform
