/*
 * Gives libzip's errors, whether a bare code or held by an archive or entry, as strings the caller
 * owns.
 */
#include "platform/ziperrors.h"

namespace platform {

std::string ZipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  // Copied before zip_error_fini frees libzip's text.
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

std::string ZipArchiveErrorText(zip_t* archive) {
  return zip_error_strerror(zip_get_error(archive));
}

std::string ZipFileErrorText(zip_file_t* file) {
  return zip_error_strerror(zip_file_get_error(file));
}

}  // namespace platform
