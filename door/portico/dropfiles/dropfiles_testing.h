// Helpers of the drop-file tests: a temporary BBS directory, files written byte for byte, text
// drop files from their lines, binary records built field by field, and a reader's context.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "door/portico/dropfiles/dropfile.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/files_testing.h"
#include "platform/processes_testing.h"
#include "platform/tempdir_testing.h"

namespace portico::testing {

// The lines joined, each ended by CR LF.
inline std::string CrLfLines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

// The text file with some lines replaced (by number, from 1) and its line count set to
// `lineCount` (missing lines empty); 0 keeps the count.
inline std::string WithLines(std::string_view text, const std::map<int, std::string>& replaced,
                             int lineCount = 0) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find("\r\n", pos);
    lines.emplace_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  if (lineCount > 0) lines.resize(lineCount);
  for (const auto& [n, line] : replaced) lines.at(n - 1) = line;
  std::string result;
  for (const auto& line : lines) result += line + "\r\n";
  return result;
}

// Line n (from 1) of a CR LF text file.
inline std::string DropFileLinesOf(std::string_view text, int n) {
  size_t pos = 0;
  for (int i = 1; i < n && pos != std::string_view::npos; ++i) {
    pos = text.find("\r\n", pos);
    if (pos != std::string_view::npos) pos += 2;
  }
  if (pos == std::string_view::npos || pos > text.size()) return {};
  return std::string(text.substr(pos, text.find("\r\n", pos) - pos));
}

// A binary record built field by field over a fill byte.
class RecordBytes {
 public:
  RecordBytes(size_t size, char fill) : bytes_(size, fill) {}
  RecordBytes& Text(size_t offset, std::string_view text) {
    bytes_.replace(offset, text.size(), text);
    return *this;
  }
  RecordBytes& Word(size_t offset, int value) {
    bytes_[offset] = static_cast<char>(value & 0xff);
    bytes_[offset + 1] = static_cast<char>((value >> 8) & 0xff);
    return *this;
  }
  RecordBytes& Byte(size_t offset, int value) {
    bytes_[offset] = static_cast<char>(value);
    return *this;
  }
  RecordBytes& DoubleWord(size_t offset, int32_t value) {
    for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
    return *this;
  }
  const std::string& str() const { return bytes_; }
  operator std::string() const { return bytes_; }

 private:
  std::string bytes_;
};

// A temporary directory standing for the BBS's drive C: (DOS paths "C:\..." lead into it).
class BbsDirectory {
 public:
  BbsDirectory() {
    if (root().empty()) ADD_FAILURE() << "no temporary directory";
  }
  const std::string& root() const { return directory_.path(); }
  // The drive table of a program on this BBS: C: is the root.
  platform::PathResolver Paths() const { return platform::PathResolver({{'C', root()}}); }
  // The context of a drop file at `dropPath` (under drive C:) read at `now`.
  DropFileContext Context(std::string_view dropPath, platform::DateTime now) const {
    DropFileContext context;
    context.dropFilePath = std::string(dropPath);
    context.now = now;
    context.paths = Paths();
    return context;
  }
  // The environment of a program the test starts, with drive C: there too.
  std::vector<std::string> ProgramEnvironment() const {
    return platform::testing::EnvironmentWith({"STOREVIA_DRIVE_C=" + root()});
  }

  // Writes a file under the root (POSIX relative path, directories created).
  void Write(const std::string& relative, const std::string& bytes) {
    std::filesystem::path path = std::filesystem::path(root()) / relative;
    std::filesystem::create_directories(path.parent_path());
    platform::testing::WriteTestFile(path, bytes);
  }
  std::string Read(const std::string& relative) const {
    return platform::testing::ReadTestFile(std::filesystem::path(root()) / relative);
  }
  mode_t Mode(const std::string& relative) const {
    struct stat info {};
    stat((std::filesystem::path(root()) / relative).c_str(), &info);
    return info.st_mode & 07777;
  }
  // The names in a directory under the root.
  std::vector<std::string> Names(const std::string& relative) const {
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(root()) / relative)) {
      names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  platform::testing::TemporaryDirectory directory_{"dropfiles"};
};

}  // namespace portico::testing
