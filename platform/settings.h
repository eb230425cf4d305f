// The settings of a program run: the STOREVIA_* variables and the BBS's own variables, read
// from the environment once at program start into one value that is passed down as a seam is.
// A test builds the value it needs instead of changing the process environment.
#pragma once

#include <map>
#include <string>

namespace platform {

// Every field is the variable's text; an empty variable counts as unset, which is an empty
// field (or no entry of a map). Defaults are applied where the setting is used.
struct Settings {
  // STOREVIA_COMM: how the door reaches its caller when the drop file does not say (serial,
  // stdio, socket:<fd>); empty means serial.
  std::string comm;
  // STOREVIA_COM<N>: the device of serial port N, by N.
  std::map<int, std::string> comDevices;
  // STOREVIA_CALLER_CHARSET: the callers' character set (auto, cp437, utf8; checked where it is
  // used); empty means auto.
  std::string callerCharset;
  // STOREVIA_DRIVE_<X>: the directory a DOS drive letter stands for, by upper-case letter.
  std::map<char, std::string> driveRoots;
  // STOREVIA_SCRAMBLE_KEY: the registry password key (checked where it is used).
  std::string scrambleKey;
  // STOREVIA_SHELL, else the user's SHELL: what the sysop's F5 key starts.
  std::string shell;
  // STOREVIA_NETMAIL_FIRST: the lowest netmail message number postrel writes (checked there).
  std::string netmailFirst;
  // STOREVIA_TOSSER_COPIES: the folder where the tosser keeps copies of attached files.
  std::string tosserCopies;
  // STOREVIA_ARCHIVE_LIMIT: the most bytes a received update archive may unpack to (checked
  // where it is used).
  std::string archiveLimit;
  // STOREVIA_LOCK_SECONDS: how long a program waits for a lock another one holds (checked where
  // it is used, filelock.h).
  std::string lockSeconds;
  // STOREVIA_ORDER_LIMIT: the most bytes a received order file may hold (checked where it is used).
  std::string orderLimit;
  // STOREVIA_ORDER_WAIT_LIMIT: how long orders may wait on their way to another BBS before
  // postrel reports them (checked where it is used).
  std::string orderWaitLimit;
  // STOREVIA_PRINT_COMMAND: the command ownerkit prints with.
  std::string printCommand;
  // STOREVIA_DEMO_DIR: where mallutil takes the demo screens and scripts from.
  std::string demoDir;
  // The BBS's variables: the tokens of the door's drop-file path, PCBoard's PCBOARD.DAT and the
  // IRQ of the %IRQ% option.
  std::map<std::string, std::string> bbsVariables;

  // A BBS variable (PCBDRIVE, PCBDIR, PCBNODE, WCNODEID, PCBDAT, IRQ); empty when unset.
  std::string Bbs(const std::string& name) const;
};

// The settings from an environment block ("NAME=value" entries ending with a null pointer).
Settings SettingsFromEnvironment(const char* const* environment);
// The settings of this process, from its environment; called once, at the start of main, which
// makes its platform::PathResolver (dosfs.h) from their drive table.
Settings ReadSettings();

}  // namespace platform
