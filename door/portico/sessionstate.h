// The door's session state: terminal, cursor, time and sysop state of the one running session.
#pragma once

#include <cstdint>
#include <string>

namespace portico {

// Which drop file the BBS wrote, decided from its name; used again for the write-back.
enum class DropFileType : int16_t {
  kNone = 0,  // local test session
  kPcboardSys = 1,
  kUsersSys = 2,
  kDoorSys = 3,
  kCallinfoBbs = 4,
  // 5 is not used
  kDorinfoDef = 6,
  kSfdoorsDat = 7,
  kUserinfoDat = 8,
  kGtuserBbs = 9,
  kTribbsSys = 10,
  kDoor32Sys = 11,  // read only, never written back
};

struct SessionState {
  bool localMode = false;
  bool localDisplay = true;
  bool ansiOn = false;
  bool colorOn = false;
  bool fossilMode = false;
  int16_t irq = 0;
  bool started = false;
  bool carrierLostFlag = false;
  int16_t cursorRow = 1;
  int16_t cursorCol = 1;
  std::string lastInput;
  int16_t lastKeyCode = 0;
  bool arrowKeyMode = false;
  bool suppressMarkup = false;
  bool noLineFeedAfterInput = false;
  bool chatActive = false;
  bool keyHelpShown = false;
  int32_t lastActivity = 0;
  int16_t keyboardTimeout = 300;
  int16_t doorStartMinute = 0;
  int16_t elapsedMinutes = 0;
  int16_t timeAdjust = 0;
  int16_t timeLeft = 0;
  DropFileType dropFileType = DropFileType::kNone;
  std::string doorTitle;
  std::string doorVersion;

  // The drop file's path as configured (after the environment tokens), and its path on disk.
  std::string dropFilePath;
  // The configuration file's path from the command line.
  std::string configPath;

  // What a DOOR32.SYS names as the caller's line: 0 local, 1 serial, 2 telnet socket (-1 when
  // the drop file is of another kind), and its handle (the inherited descriptor of the socket
  // or serial line; -1 when none).
  int16_t door32CommType = -1;
  int door32Handle = -1;

  // The second of the day the status line was last redrawn by the 30-second rule (-1 = never).
  int32_t lastStatusSecond = -1;

  // Keys the caller typed while an ANSI screen went out, for the next input to take first.
  std::string keysAhead;
  // When the last input, a text field, ended by reaching its length (MillisecondsOfDay), until
  // the next key; -1 otherwise. An Enter right after it is not the next answer.
  int64_t fullFieldEndedMs = -1;
};

}  // namespace portico
