// libzip's failures as texts, for the messages of the units that write and read ZIP archives.
#pragma once

#include <zip.h>

#include <string>

namespace platform {

// The text of a libzip error code (as zip_open gives one).
std::string ZipErrorText(int code);
// The last failure of an open archive.
std::string ZipArchiveErrorText(zip_t* archive);
// The last failure of an entry being read.
std::string ZipFileErrorText(zip_file_t* file);

}  // namespace platform
