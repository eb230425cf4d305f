// kitzip: the build's packer of ownerkit.zip, the archive the door offers store owners. Each file
// is stored under its own name (or the NAME given after "="), keeping its permission bits so the
// programs stay runnable once unpacked.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "packaging/version.h"
#include "platform/dosfs.h"
#include "platform/status.h"
#include "platform/zipwriter.h"

namespace {

constexpr const char* kUsage = "usage: kitzip ARCHIVE FILE[=NAME]... | --help | --version";

int Pack(const std::string& archive, int count, char** files) {
  std::vector<platform::ArchiveEntry> entries;
  for (int i = 0; i < count; ++i) {
    std::string source = files[i];
    std::string name;
    const size_t equals = source.find('=');
    if (equals != std::string::npos) {
      name = source.substr(equals + 1);
      source.resize(equals);
    } else {
      const size_t slash = source.rfind('/');
      name = slash == std::string::npos ? source : source.substr(slash + 1);
    }
    struct stat info {};
    if (stat(source.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
      std::fprintf(stderr, "kitzip: %s is not a file\n", source.c_str());
      return 1;
    }
    entries.push_back({name, source, "", static_cast<uint32_t>(info.st_mode & 0777)});
  }
  // Written beside the archive and renamed over it, so a failed build leaves the old one whole.
  const std::string temporary = platform::TemporaryNameBeside(platform::DosPath(archive));
  platform::Status written = platform::WriteArchive(temporary, entries);
  if (written)
    written = platform::RenameFile(platform::DosPath(temporary), platform::DosPath(archive));
  if (!written) {
    std::remove(temporary.c_str());
    std::fprintf(stderr, "kitzip: %s\n", written.failure().detail.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::printf(
        "%s\n\nWrites ARCHIVE, a ZIP archive of the FILEs, each under its own name or NAME,\n"
        "with its permission bits.\n",
        kUsage);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("kitzip (Storevia) %s\n", STOREVIA_VERSION);
    return 0;
  }
  if (argc < 3) {
    std::fprintf(stderr, "%s\n", kUsage);
    return 2;
  }
  return Pack(argv[1], argc - 2, argv + 2);
}
