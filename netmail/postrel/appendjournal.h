// Appends of received order files, each noted before it begins, so that a run stopped in the
// middle of one (killed, or its machine lost) has it finished by the next run: a received file is
// appended exactly once, whole, and never tears an order.
//
// The journal "APPENDS\JOURNAL" names, for every append of a batch, the received file, the store
// order file and its length before. A run that finds notes finishes each append as far as it got,
// or starts it again when the file was emptied or replaced meanwhile. Whatever a door appended
// after a stopped append (its orders begin with their 0x01 line) is kept aside in
// "APPENDS\TAIL.<n>", noted too, and put back after the finished append.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "netmail/postrel/netmail.h"
#include "netmail/postrel/run.h"
#include "netmail/postrel/screen.h"
#include "netmail/postrel/site.h"
#include "platform/dosfs.h"
#include "platform/status.h"

namespace postrel {

inline constexpr std::string_view kAppendsFolder = "APPENDS";

// One append as the journal notes it.
struct NotedAppend {
  // Which file it is: device, inode, size and modification time, so a new file that arrived under
  // the same name later is never taken for it.
  struct Identity {
    uint64_t device = 0, inode = 0;
    int64_t size = 0, modifiedNs = 0;
    bool operator==(const Identity&) const = default;
  };
  struct Tail {
    std::string name;  // in the appends folder
    int64_t length = 0;
  };
  std::string received;  // the received file, its absolute path on disk
  Identity receivedIs;
  std::string local;  // the store order file, its absolute path on disk
  uint64_t localDevice = 0, localInode = 0;
  int64_t start = 0;  // its length before the append
  std::vector<Tail> tails;
};

class AppendJournal {
 public:
  explicit AppendJournal(const MallSite& site) : site_(site) {}

  // Appends the received order file `receivedFile` (open, and checked as order blocks) to the
  // store order file `local` (created, mode 0600, when missing) under its lock: noted in the
  // journal and made durable before the first byte is written. A failure cuts the store order
  // file back to its length before; the note stays for the next run. A received file with no
  // text is only marked to be deleted.
  Status Append(const platform::FileHandle& receivedFile, const DosPath& local);
  // The received files appended since the last Settle: made durable in the store order files,
  // deleted from the inbound folder, and the journal emptied.
  Status Settle();
  // How many received files wait for Settle.
  size_t Waiting() const { return settled_.size(); }

  // Finishes every append a stopped run noted, one screen line each, and settles them. With
  // `problems`, an append whose store order file another program keeps locked past the lock
  // limit waits for the next run (a problem named): its note stays, and with it the notes of
  // the others, whose received files are deleted once their appends are whole.
  Status FinishStopped(Screen& screen, Problems* problems);
  // Reads the notes of `journalFile` (FinishStopped does).
  Status Load(const DosPath& journalFile);
  const std::vector<NotedAppend>& notes() const { return notes_; }

 private:
  // Writes one note and makes it durable.
  Status Note(const std::string& line);
  // Settle for the appends that are whole, the journal kept for one that waits.
  Status SettleKeepingNotes();
  // Brings the append `number` to its end in `local` (open and locked): the text that is there
  // already stays, what follows it is kept aside and put back after the rest. A write that fails
  // cuts the file back to its length before the append. `screen` hears what is done for a
  // stopped run's append.
  Status Complete(NotedAppend& append, size_t number, const platform::FileHandle& received,
                  const platform::FileHandle& local, Screen* screen);

  const MallSite& site_;
  platform::FileHandle journal_;
  std::vector<NotedAppend> notes_;
  std::vector<std::pair<std::string, NotedAppend::Identity>> settled_;  // to delete
  int tailCount_ = 0;
};

// The start of a run: finishes the appends a stopped run noted (AppendJournal::FinishStopped), a
// store order file kept locked past the lock limit being a problem of the run.
Status FinishStoppedAppends(const Run& run);
// The store order files (absolute paths) a noted append still has to finish: they are sent
// nowhere, and no received file is appended, until it is done.
Result<std::vector<std::string>> UnfinishedAppendTargets(const MallSite& site);
// Whether `file` is one of `targets`.
bool IsAppendTarget(const std::vector<std::string>& targets, const DosPath& file);

}  // namespace postrel
