// File transfers with the caller through the sysop's protocol batch files ("xdown.bat" ...
// "zup.bat", run as `sh <batch> <port> <file>` on the caller's line), the protocol menu, uploads
// that replace a file only when one arrived, and the offline manager download of "ownerkit.zip".
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/mall/transferline.h"
#include "door/portico/session.h"
#include "malldata/uploads.h"

namespace mall {

struct Protocol {
  char key;                        // compared with the upper-cased answer
  std::string_view menuLine;       // with colour markup
  std::string_view downloadBatch;  // "zdown.bat " (with its trailing blank); empty for Q
  std::string_view uploadBatch;
};
extern const std::array<Protocol, 4> kProtocolTable;

// The archive of the offline store manager, offered from the main menu.
inline constexpr std::string_view kOwnerKitArchive = "ownerkit.zip";

// The argument vector of a transfer: "sh", the batch name without its blank, the caller's port
// number (0 in a local session) and the file name, relative to the mall directory.
std::vector<std::string> TransferArguments(const portico::Session& session, std::string_view batch,
                                           std::string_view fileName);
// Runs the batch of `protocolKey` ('X', 'Y' or 'Z') for the direction with the caller's line as
// its standard input and output and waits for it. The line is carried through the door
// (TransferLine); a serial line has XON/XOFF off meanwhile. Afterwards the line settles before the
// door goes on, and nothing the programs left on it is taken as typing. Returns the batch's exit
// status (as
// Processes::Run gives it; -1 for an unknown key), which tells a transfer that finished (0) from
// one that did not.
int runTransferBatch(portico::Session& session, TransferDirection direction, char protocolKey,
                     std::string_view fileName);
// The protocol menu for the direction; X, Y and Z start the transfer of `fileName`. Returns the
// batch's exit status when a transfer was started, nothing otherwise.
std::optional<int> ProtocolMenu(portico::Session& session, TransferDirection direction,
                                std::string_view fileName);

// What an upload did to the file it was to replace.
struct UploadOutcome {
  enum class Kind { kNothingArrived, kRefused, kReplaced } kind = Kind::kNothingArrived;
  std::string problem;  // kRefused: why, in a sentence for the owner
  // kReplaced, a product file: the stock counts it changes against the file it replaced.
  std::optional<malldata::StockChanges> stockChanges;
};
// The stock count changes an upload lists at most (the rest are counted).
inline constexpr size_t kListedStockChanges = 5;
// An upload that is to become `fileName`: received under a temporary name of this node, moved
// into place only when a non-empty file arrived that has the shape of its kind (a store file one
// store record, a product file whole product records, readable); otherwise the old file stays as
// it was and the temporary one goes.
UploadOutcome UploadReplacing(portico::Session& session, std::string_view fileName);
// The name an upload of `fileName` on this node is received under: "SHOP1.DPT.UP2". It keeps the
// file's kind for the batch (an XMODEM script cuts the block padding to whole records by it), is
// no store's file name ("*.STR" never lists it) and differs from node to node.
std::string UploadFileName(std::string_view fileName, int node);

// Main menu item "O".
void OfflineManagerDownload(portico::Session& session);

}  // namespace mall
