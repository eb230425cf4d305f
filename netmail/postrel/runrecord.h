// What the last postrel run left for the sysop's tools: "POSTREL.STA" in the mall directory (when
// the run ended, its exit status and its problems) and "QUARANTN.LOG" (a line for every archive or
// order file a run moved to QUARANTN, with the reason). `mallutil status` reads both.
#pragma once

#include <string>
#include <vector>

#include "netmail/postrel/postrel.h"
#include "platform/clock.h"
#include "platform/status.h"

namespace postrel {

inline constexpr const char* kRunRecordName = "POSTREL.STA";
inline constexpr const char* kQuarantineLogName = "QUARANTN.LOG";

struct RunRecord {
  std::string ended;  // "2027-01-04 09:23:04"
  int exitStatus = kRunOk;
  std::vector<std::string> problems;  // terminal-safe, one line each
};

// Writes POSTREL.STA whole (replacing the last one) and adds a QUARANTN.LOG line for every
// problem that moved a file to QUARANTN.
platform::Status WriteRunRecord(const std::string& mallDirectory, const platform::DateTime& ended,
                                const RunOutcome& outcome);
// The last run's record; failure when no run has left one.
platform::Result<RunRecord> ReadRunRecord(const std::string& mallDirectory);
// The recorded reason for each file name in QUARANTN (the latest line of a name wins).
std::vector<std::pair<std::string, std::string>> ReadQuarantineReasons(const std::string& mallDirectory);

}  // namespace postrel
