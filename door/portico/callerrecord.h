// The caller record: everything the BBS's drop file says about the caller and the BBS, as the
// drop-file readers fill it and the write-back puts it back.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace portico {

struct CallerRecord {
  std::string fullName;
  std::string firstName;
  std::string lastName;
  std::string password;
  std::string city;
  std::string homePhone;
  std::string workPhone;
  std::string birthDate;
  std::string alias;
  int32_t securityLevel = 0;
  int16_t recordNumber = 0;
  int16_t timesOn = 0;
  std::string lastDateOn;
  std::string lastScanDate;
  std::string expirationDate;
  std::string expertMode;
  std::string protocol;
  int16_t pageLength = 0;
  std::string conferences;
  std::string conferenceArea;
  std::string comment;
  int32_t uploads = 0;
  int32_t downloads = 0;
  int32_t filesToday = 0;
  int32_t dailyDownloadK = 0;
  int32_t maxDailyDownloadK = 0;
  int32_t kUploaded = 0;
  int32_t kDownloaded = 0;
  int32_t maxDailyFiles = 0;
  int16_t doorsOpened = 0;
  int32_t messagesLeft = 0;
  int16_t timeCredits = 0;
  int16_t defaultColour = 0;
  std::string connectSpeed;  // the speed as text, or "LOCAL"
  std::string lockedSpeed;
  int16_t errorCorrected = 0;
  std::string comPortText;
  int16_t comPort = 0;  // 0 = local
  int16_t nodeNumber = 1;
  // Sysop toggles (F3, F4, F7): -1 yes, 0 no.
  int16_t printerOn = 0;
  int16_t pageBell = 0;
  int16_t callerAlarm = 0;
  std::string pcbSysopFlag = " ";  // " ", "X" (exit after this caller) or "N" (sysop next)
  std::string graphicsText;
  int16_t timeAllowed = 0;
  int16_t minutesUsed = 0;
  std::string logonTime;
  int16_t logonMinute = 0;
  int32_t downloadLimitBytes = 0;
  int16_t elapsedTimeOn = 0;
  std::string usersFilePath;
  std::string bbsName;
  std::string sysopFirstName;
  std::string sysopLastName;
  std::string sysopName;

  // Lines of a text format the framework does not interpret, by their 1-based line number,
  // written back as read.
  std::map<int, std::string> carriedLines;
  // The number of lines the text drop file had when read.
  int linesRead = 0;
  // Binary records as read (PCBOARD.SYS, the PCBoard user file record, USERS.SYS), written back
  // with some fields changed. Keyed by a short name of the record ("PCBOARD.SYS", "USERS", ...).
  std::map<std::string, std::vector<uint8_t>> carriedRecords;
};

}  // namespace portico
