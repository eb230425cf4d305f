#include "netmail/postrel/archive.h"

#include <sys/stat.h>

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace postrel {

using platform::Failure;
using platform::Result;
using platform::Status;

namespace {

std::string ZipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

std::string ArchiveErrorText(zip_t* archive) { return zip_error_strerror(zip_get_error(archive)); }

}  // namespace

Status WriteArchive(const std::string& archivePath, const std::vector<ArchiveEntry>& entries) {
  int error = 0;
  zip_t* archive = zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
  if (archive == nullptr) {
    if (error == ZIP_ER_EXISTS) {
      return Failure{platform::failure::kFileAlreadyExists, archivePath + " exists already"};
    }
    return Failure{platform::failure::kDeviceIoError,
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
      source = copy == nullptr ? nullptr
                               : zip_source_buffer(archive, copy, entry.bytes.size(), 1);
    }
    const zip_int64_t index =
        source == nullptr
            ? -1
            : zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_CP437 | ZIP_FL_OVERWRITE);
    if (index >= 0 && entry.unixMode != 0) {
      // The source now belongs to the archive; a failure here leaves nothing to free but it.
      const zip_uint32_t attributes = (S_IFREG | (entry.unixMode & 07777)) << 16;
      if (zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                           attributes) < 0) {
        std::string why = ArchiveErrorText(archive);
        zip_discard(archive);
        return Failure{platform::failure::kDeviceIoError, "cannot mark " + entry.name + " in " + archivePath + ": " + why};
      }
    }
    if (index < 0) {
      std::string why = ArchiveErrorText(archive);
      if (source != nullptr) zip_source_free(source);
      zip_discard(archive);
      return Failure{platform::failure::kFileNotFound,
                     "cannot add " + (entry.sourcePath.empty() ? entry.name : entry.sourcePath) +
                         " to " + archivePath + ": " + why};
    }
  }
  if (zip_close(archive) < 0) {
    std::string why = ArchiveErrorText(archive);
    zip_discard(archive);
    return Failure{platform::failure::kDeviceIoError,
                   "cannot write " + archivePath + ": " + why};
  }
  return Status::Ok();
}

Result<std::vector<ReadEntry>> ReadArchive(const std::string& archivePath) {
  int error = 0;
  zip_t* opened = zip_open(archivePath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (opened == nullptr) {
    return Failure{platform::failure::kDeviceIoError,
                   archivePath + " is not a ZIP archive (" + ZipErrorText(error) + ")"};
  }
  std::unique_ptr<zip_t, decltype(&zip_discard)> archive(opened, zip_discard);
  std::vector<ReadEntry> entries;
  zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t index = 0; index < count; ++index) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive.get(), index, ZIP_FL_ENC_RAW, &stat) < 0) {
      return Failure{platform::failure::kDeviceIoError,
                     archivePath + ": " + ArchiveErrorText(archive.get())};
    }
    ReadEntry entry;
    entry.name = stat.name != nullptr ? stat.name : "";
    entry.isDirectory = !entry.name.empty() && entry.name.back() == '/';
    if (!entry.isDirectory) {
      if ((stat.valid & ZIP_STAT_SIZE) == 0 || stat.size > kMaxEntryBytes) {
        entry.tooLarge = true;
      } else {
        std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(
            zip_fopen_index(archive.get(), index, 0), zip_fclose);
        if (!file) {
          return Failure{platform::failure::kDeviceIoError,
                         archivePath + ": cannot read " + entry.name + ": " +
                             ArchiveErrorText(archive.get())};
        }
        entry.bytes.resize(stat.size);
        zip_int64_t got = zip_fread(file.get(), entry.bytes.data(), stat.size);
        // One byte more shows an entry longer than its directory says.
        char extra;
        if (got != static_cast<zip_int64_t>(stat.size) || zip_fread(file.get(), &extra, 1) != 0) {
          return Failure{platform::failure::kDeviceIoError,
                         archivePath + ": " + entry.name + " is damaged"};
        }
      }
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace postrel
