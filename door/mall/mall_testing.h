// Test kit for whole door sessions: a mall directory written with the malldata writers, a
// scripted caller on the comm-port seam that types each step when the door waits for input, and
// a run that records what the caller received and the local screen at every step.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "malldata/product.h"
#include "malldata/store.h"
#include "platform/cellbuffer.h"
#include "platform/clock.h"
#include "platform/clock_testing.h"
#include "platform/commport.h"
#include "platform/localconsole.h"
#include "platform/processes.h"
#include "platform/settings.h"
#include "platform/smalldisk_testing.h"
#include "platform/tempdir_testing.h"

namespace mall::testing {

// What the caller types when the door next waits: `bytes`, or nothing for `idleSeconds`.
struct Step {
  std::string bytes;
  int idleSeconds = 0;
};
inline Step Keys(std::string bytes) { return Step{std::move(bytes), 0}; }
inline Step Enter() { return Step{"\r", 0}; }
inline Step Idle(int seconds) { return Step{"", seconds}; }

// The door's view when a step was typed: what the caller received since the step before, and
// the local screen.
struct Snapshot {
  std::string sent;
  platform::CellBuffer screen;
};

// A caller on the comm-port seam. Steps are typed only when the door waits in a short poll (the
// input loop), never during a Delay, so a screen file's abort check never eats a key. Answers the
// ANSI cursor-position query at once, as a terminal does, with the column the characters sent
// after a carriage return moved it to: one column a byte, or on a UTF-8 terminal one a
// character. When the script is used up it drops the carrier, so a test can never hang.
class ScriptedCaller : public platform::CommPort {
 public:
  uint16_t Open(const platform::CommOpenRequest& request) override;
  void Close() override { open_ = false; }
  void Send(std::string_view bytes) override;
  std::optional<uint8_t> ReadChar() override;
  bool DataWaiting() override { return !current_.empty(); }
  bool CarrierPresent() override;
  void ClearReceiveBuffer() override { current_.clear(); }

  std::deque<Step> steps;
  bool answerAnsiQuery = true;
  bool utf8Terminal = false;
  std::string sent;
  bool scriptUsedUp = false;
  // Called for each Wait of the door; opens the next step when the door waits watching its input.
  // Returns when the step's input comes: at once for keys, after its seconds for an idle step;
  // nothing when no step opened.
  std::optional<int> OnWait(bool watchesInput);
  std::function<void()> onStep;
  // The line drops now (the caller hangs up while the door is busy).
  void HangUp() { carrier_ = false; }

 private:
  std::string current_;
  bool open_ = false;
  bool carrier_ = true;
  bool queryPending_ = false;
};

// A temporary mall directory under the test's TMPDIR, or inside `parent`, removed afterwards.
class MallDir {
 public:
  MallDir();
  explicit MallDir(const std::string& parent);

  const std::string& path() const { return directory_.path(); }
  std::string File(std::string_view name) const { return path() + "/" + std::string(name); }
  void Write(std::string_view name, std::string_view contents) const;
  std::string Read(std::string_view name) const;
  bool Exists(std::string_view name) const;

  // "<code>.STR" and "<code>.INF" (location in line 5); products into "<code>.DPT" when any.
  void AddStore(std::string_view code, const malldata::StoreRecord& store,
                std::string_view location,
                const std::vector<malldata::ProductRecord>& products = {}) const;
  // The door configuration file "door.cfg" and a DOOR.SYS for a caller on COM1, node `node`.
  void WriteDropFiles(int node = 1, std::string_view comLine = "COM1:") const;
  // A node of its own for runs side by side: "node<N>/DOOR.SYS" and "door<N>.cfg" naming it.
  // Returns the configuration file's name.
  std::string WriteNodeDropFiles(int node) const;
  // Small screen files whose text names them ("[open.ans]" ...).
  void WriteScreenFiles() const;

 private:
  platform::testing::TemporaryDirectory directory_;
};

// A mall directory on a small disk of its own, which a test may fill (see SmallDisk); none when
// the disk cannot be mounted.
struct MallOnSmallDisk {
  MallOnSmallDisk();
  platform::testing::SmallDisk disk{size_t{2} << 20};
  std::unique_ptr<MallDir> mall;  // after the disk, so it goes before the disk is unmounted
};

// A store with its texts fitted to their fields.
malldata::StoreRecord MakeStore(std::string_view name, std::string_view owners = "Ann Owner",
                                std::string_view type = "Mail order",
                                std::vector<std::string> departments = {"GENERAL"});
malldata::ProductRecord MakeProduct(std::string_view stock, std::string_view department,
                                    std::string_view description, double price,
                                    double inventory = 10, int weight = 1);

// The test day the sessions run on: 22 December 2026, 10:00.
platform::DateTime TestDay();

struct RunOptions {
  std::vector<std::string> arguments{"door.cfg"};
  bool ansiCaller = true;     // the caller's terminal answers the ANSI query
  bool utf8Terminal = false;  // and counts its columns in UTF-8 characters
  // Called just before step `index` is typed (to change the mall directory meanwhile).
  std::function<void(size_t index)> beforeStep;
  // Local keys queued before the run (registration mode reads them).
  std::vector<int> localKeys;
  // The sysop's keys pressed when step `index` is typed (F10 for a chat, Escape to end it).
  std::map<size_t, std::vector<int>> localKeysAtStep;
  // Answers each program the door runs (a transfer batch); it may write the files a transfer
  // would. Without it every program "runs" with status 0 and does nothing.
  std::function<int(const platform::RunRequest&)> onRun;
  // The door's settings (none set: every default).
  platform::Settings settings;
  // Called just before step `index` is typed with the session's clock, caller and console, to
  // plan what happens while the door is busy afterwards (clock.At: the caller hangs up or the
  // sysop presses a key so many seconds on).
  std::function<void(size_t index, platform::testing::ScriptedClock& clock, ScriptedCaller& caller,
                     platform::LocalConsole& console)>
      plan;
};

// One whole door session on the test seams, run to its end.
struct DoorRun {
  DoorRun(const MallDir& mall, std::vector<Step> script, RunOptions options = {});
  int exitCode = -1;
  bool ended = false;               // RunShopdoor returned
  bool scriptUsedUp = false;        // the door asked for more than the script held
  std::vector<Snapshot> snapshots;  // one per step, taken when it was typed
  std::string sent;                 // everything the caller received
  platform::CellBuffer finalScreen;
  std::vector<platform::RunRequest> runs;  // the programs the door ran, in order

  // Everything sent from step `from` (0-based, the bytes before that step's keys) to the end.
  std::string SentFrom(size_t from) const;
};

// The door's ANSI colour prefix as a caller receives it, and a cursor position.
std::string Ansi(int fg, int bg);
std::string At(int row, int col);
// What PutText sends for `visible` text without markup at row, col in fg on bg.
std::string Placed(std::string_view visible, int row, int col, int fg, int bg);
// Counts the occurrences of `what` in `text`.
size_t Count(std::string_view text, std::string_view what);
// The row of a screen as text, trailing blanks removed.
std::string RowText(const platform::CellBuffer& screen, int row);
// The highlighted item of a menu whose `count` items stand from `firstRow` at column 37 (white
// on blue after the hot key); 0 when none is, -1 when more than one is.
int HighlightedItem(const platform::CellBuffer& screen, int firstRow, int count);

}  // namespace mall::testing
