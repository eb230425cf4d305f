#include "netmail/postrel/runrecord.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "malldata/fields.h"
#include "platform/dosfs.h"

namespace postrel {

namespace {

constexpr const char* kMovedTo = "moved to ";

// One line of a record: what another BBS sent made terminal-safe, line breaks made blanks.
std::string OneLine(const std::string& text) {
  std::string line = malldata::TerminalSafe(text);
  for (char& c : line) {
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  }
  return line;
}

std::string TimeStamp(const platform::DateTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

}  // namespace

platform::Status WriteRunRecord(const std::string& mallDirectory, const platform::DateTime& ended,
                                const RunOutcome& outcome) {
  std::string record = "ended " + TimeStamp(ended) + "\n" + "status " +
                       std::to_string(outcome.exitStatus) + "\n";
  std::string quarantined;
  for (const std::string& error : outcome.errors) {
    record += "problem " + OneLine(error) + "\n";
    const size_t moved = error.rfind(kMovedTo);
    if (moved == std::string::npos) continue;
    const std::string path = error.substr(moved + std::string(kMovedTo).size());
    if (path.find("QUARANTN/") == std::string::npos) continue;
    std::string reason = error.substr(0, moved);
    while (!reason.empty() && (reason.back() == ' ' || reason.back() == ',' || reason.back() == ';')) {
      reason.pop_back();
    }
    quarantined += OneLine(path.substr(path.rfind('/') + 1)) + "\t" + TimeStamp(ended) + " " +
                   OneLine(reason) + "\n";
  }
  if (!quarantined.empty()) {
    std::ofstream log(mallDirectory + "/" + kQuarantineLogName, std::ios::app | std::ios::binary);
    log << quarantined;
    if (!log.flush()) {
      return platform::Failure{platform::failure::kDeviceIoError, std::string(kQuarantineLogName) +
                                                                    ": cannot be written"};
    }
  }
  return platform::ReplaceFileAtomically(platform::DosPath(mallDirectory, kRunRecordName), record);
}

platform::Result<RunRecord> ReadRunRecord(const std::string& mallDirectory) {
  std::ifstream in(mallDirectory + "/" + kRunRecordName, std::ios::binary);
  if (!in) {
    return platform::Failure{platform::failure::kFileNotFound,
                             std::string(kRunRecordName) + ": no postrel run has ended here yet"};
  }
  RunRecord record;
  for (std::string line; std::getline(in, line);) {
    const size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank), value = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (key == "ended") record.ended = value;
    if (key == "status") record.exitStatus = std::atoi(value.c_str());
    if (key == "problem") record.problems.push_back(value);
  }
  return record;
}

std::vector<std::pair<std::string, std::string>> ReadQuarantineReasons(const std::string& mallDirectory) {
  std::map<std::string, std::string> latest;
  std::ifstream in(mallDirectory + "/" + kQuarantineLogName, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) latest[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return {latest.begin(), latest.end()};
}

}  // namespace postrel
