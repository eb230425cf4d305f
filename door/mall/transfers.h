// File transfers with the caller through the sysop's protocol batch files ("xdown.bat" ...
// "zup.bat", run as `sh <batch> <port> <file>` on the caller's line), the protocol menu, uploads
// that replace a file only when one arrived, and the offline manager download of "ownerkit.zip".
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "door/mall/transferline.h"
#include "door/portico/session.h"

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
// its standard input and output and waits for it; its exit status is not examined. The line is
// carried through the door (TransferLine); a serial line has XON/XOFF off meanwhile. Afterwards
// the line settles before the door goes on, and nothing the programs left on it is taken as
// typing.
void runTransferBatch(portico::Session& session, TransferDirection direction, char protocolKey,
                      std::string_view fileName);
// The protocol menu for the direction; X, Y and Z start the transfer of `fileName`. Returns
// whether a transfer was started.
bool ProtocolMenu(portico::Session& session, TransferDirection direction,
                  std::string_view fileName);
// An upload that is to become `fileName`: received under a temporary name of this node, moved
// into place only when a non-empty file arrived (otherwise the old file stays as it was).
void UploadReplacing(portico::Session& session, std::string_view fileName);
// The name an upload of `fileName` on this node is received under: "SHOP1.DPT.UP2". It keeps the
// file's kind for the batch (an XMODEM script cuts the block padding to whole records by it), is
// no store's file name ("*.STR" never lists it) and differs from node to node.
std::string UploadFileName(std::string_view fileName, int node);

// Main menu item "O".
void OfflineManagerDownload(portico::Session& session);

}  // namespace mall
