#include "platform/zipwriter.h"

#include <sys/stat.h>

#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/ziperrors.h"

namespace platform {

namespace {

// A source that hands on what another source reads, showing every byte to an observer.
struct ObservedSource {
  zip_source_t* inner;
  PackingObserver* observer;
  size_t index;
};

zip_int64_t Observe(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* source = static_cast<ObservedSource*>(state);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      if (zip_source_open(source->inner) < 0) return -1;
      source->observer->Begin(source->index);
      return 0;
    case ZIP_SOURCE_READ: {
      const zip_int64_t read = zip_source_read(source->inner, data, length);
      if (read > 0) {
        source->observer->Bytes(source->index,
                                std::string_view(static_cast<const char*>(data),
                                                 static_cast<size_t>(read)));
      } else if (read == 0) {
        source->observer->End(source->index);
      }
      return read;
    }
    case ZIP_SOURCE_CLOSE:
      return zip_source_close(source->inner);
    case ZIP_SOURCE_STAT:
      if (length < sizeof(zip_stat_t)) return -1;
      return zip_source_stat(source->inner, static_cast<zip_stat_t*>(data));
    case ZIP_SOURCE_GET_FILE_ATTRIBUTES:
      if (length < sizeof(zip_file_attributes_t)) return -1;
      return zip_source_get_file_attributes(source->inner,
                                            static_cast<zip_file_attributes_t*>(data));
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(zip_source_error(source->inner), data, length);
    case ZIP_SOURCE_FREE:
      zip_source_free(source->inner);
      delete source;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                            ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_GET_FILE_ATTRIBUTES,
                                            -1);
    default:
      return -1;
  }
}

// The source of one entry's bytes, not yet given to the archive; null, with why in `why`, when it
// cannot be made.
zip_source_t* EntrySource(const ArchiveEntry& entry, PackingObserver* observer, size_t index,
                          std::string& why) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = nullptr;
  if (!entry.sourcePath.empty()) {
    source = zip_source_file_create(entry.sourcePath.c_str(), 0, -1, &error);
  } else {
    // libzip frees the copy when the archive is written.
    void* copy = std::malloc(entry.bytes.size() + 1);
    if (copy != nullptr) std::memcpy(copy, entry.bytes.data(), entry.bytes.size());
    source = copy == nullptr ? nullptr
                             : zip_source_buffer_create(copy, entry.bytes.size(), 1, &error);
    if (source == nullptr) std::free(copy);
  }
  if (source == nullptr) why = zip_error_strerror(&error);
  zip_error_fini(&error);
  if (source == nullptr || observer == nullptr) return source;
  auto* observed = new ObservedSource{source, observer, index};
  zip_source_t* outer = zip_source_function_create(Observe, observed, nullptr);
  if (outer == nullptr) {
    why = "out of memory";
    zip_source_free(source);
    delete observed;
  }
  return outer;
}

// A plain ASCII name is stored as it stands whatever encoding it is said to have; saying nothing
// lets libzip find an earlier entry of the name in its table instead of comparing every name.
zip_flags_t NameEncoding(const std::string& name) {
  const bool ascii = std::all_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x80;
  });
  return ascii ? ZIP_FL_ENC_GUESS : ZIP_FL_ENC_CP437;
}

}  // namespace

Status WriteArchive(const std::string& archivePath, const std::vector<ArchiveEntry>& entries,
                    PackingObserver* observer) {
  int error = 0;
  zip_t* archive = zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
  if (archive == nullptr) {
    if (error == ZIP_ER_EXISTS) {
      return Failure{failure::kFileAlreadyExists, archivePath + " exists already"};
    }
    return Failure{failure::kDeviceIoError,
                   "cannot create " + archivePath + ": " + ZipErrorText(error)};
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    const ArchiveEntry& entry = entries[i];
    std::string notMade;
    zip_source_t* source = EntrySource(entry, observer, i, notMade);
    const zip_int64_t index =
        source == nullptr ? -1
                          : zip_file_add(archive, entry.name.c_str(), source,
                                         NameEncoding(entry.name) | ZIP_FL_OVERWRITE);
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
      std::string why = source == nullptr ? notMade : ZipArchiveErrorText(archive);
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
