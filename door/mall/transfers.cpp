#include "door/mall/transfers.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <optional>

#include "door/mall/mallsession.h"
#include "door/mall/sayline.h"
#include "door/portico/callerrecord.h"
#include "door/portico/display.h"
#include "door/portico/failurepositions.h"
#include "door/portico/portico.h"
#include "door/portico/readinput.h"
#include "door/portico/sessionstate.h"
#include "malldata/product.h"
#include "malldata/store.h"
#include "platform/commport.h"
#include "platform/dosfs.h"
#include "platform/localconsole.h"
#include "platform/numbers.h"
#include "platform/pccolours.h"
#include "platform/processes.h"
#include "platform/status.h"
#include "platform/text.h"

namespace mall {

namespace colour = platform::colour;

const std::array<Protocol, 4> kProtocolTable{{
    {.key = 'X',
     .menuLine = " [~X~] modem",
     .downloadBatch = "xdown.bat ",
     .uploadBatch = "xup.bat "},
    {.key = 'Y',
     .menuLine = " [~Y~] modem",
     .downloadBatch = "ydown.bat ",
     .uploadBatch = "yup.bat "},
    {.key = 'Z',
     .menuLine = " [~Z~] modem",
     .downloadBatch = "zdown.bat ",
     .uploadBatch = "zup.bat "},
    {.key = 'Q',
     .menuLine = " [^Q^] uit and Abort Download",
     .downloadBatch = "",
     .uploadBatch = ""},
}};

namespace {

// Closes the descriptor when it goes.
struct NullDevice {
  explicit NullDevice(int flags) : fd(open("/dev/null", flags | O_CLOEXEC)) {}
  ~NullDevice() {
    if (fd >= 0) close(fd);
  }
  int fd;
};

// The kinds of mall file an upload may replace, and the shape an upload of each must have.
struct UploadKind {
  std::string_view extension;  // ".STR"
  size_t recordSize;
  platform::Result<std::string> (*problem)(const platform::DosPath& path);
  bool comparesStock;  // a product file: the stock counts it changes are told
};
constexpr UploadKind kUploadKinds[] = {
    {.extension = ".STR",
     .recordSize = malldata::kStoreRecordSize,
     .problem = malldata::StoreUploadProblem,
     .comparesStock = false},
    {.extension = ".DPT",
     .recordSize = malldata::kProductRecordSize,
     .problem = malldata::ProductUploadProblem,
     .comparesStock = true},
};

const UploadKind* UploadKindOf(std::string_view fileName) {
  const std::string name = platform::UpperCase(fileName);
  for (const UploadKind& kind : kUploadKinds) {
    if (name.ends_with(kind.extension)) return &kind;
  }
  return nullptr;
}

const Protocol* ProtocolOfKey(std::string_view answer) {
  if (answer.size() != 1) return nullptr;
  for (const Protocol& protocol : kProtocolTable)
    if (protocol.key == answer[0] && !protocol.downloadBatch.empty()) return &protocol;
  return nullptr;
}

}  // namespace

std::vector<std::string> TransferArguments(const portico::Session& session, std::string_view batch,
                                           std::string_view fileName) {
  const int port = session.state.localMode ? 0 : session.caller.comPort;
  std::string name = platform::TrimRight(batch);
  // The sysop's file may be spelt in any case on disk.
  if (auto found = platform::FindExisting(MallFile(session, name)))
    name = platform::DosPath(*found).Name();
  std::string portText = platform::numberText(port);
  portText.erase(0, portText.find_first_not_of(' '));
  return {"sh", name, portText, std::string(fileName)};
}

int runTransferBatch(portico::Session& session, TransferDirection direction, char protocolKey,
                     std::string_view fileName) {
  const Protocol* protocol = ProtocolOfKey(std::string(1, protocolKey));
  if (protocol == nullptr) return -1;
  const std::string_view batch =
      direction == TransferDirection::kDownload ? protocol->downloadBatch : protocol->uploadBatch;

  platform::RunRequest request;
  request.argv = TransferArguments(session, batch, fileName);
  request.workingDirectory = session.machine.workingDirectory;
  // The caller's line is the transfer's; nothing else may write into it.
  NullDevice discard(O_WRONLY);
  request.stderrFd = discard.fd;
  NullDevice nothing(O_RDONLY);

  platform::CommPort& port = session.port();
  const bool onLine = !session.state.localMode;
  std::optional<TransferLine> carried;
  if (!onLine) {
    // A local session has no caller to transfer to: the program meets an empty line at once.
    request.stdinFd = nothing.fd;
    request.stdoutFd = discard.fd;
  } else {
    carried.emplace(session, direction);
    request.line = &*carried;
  }
  if (onLine) port.SetTransferMode(true);
  session.console().Refresh();
  const int status = session.processes().Run(request);
  if (onLine) {
    port.SetTransferMode(false);
    // What the transfer programs left on the line is not the caller's typing.
    LetTheLineSettle(session);
  }
  session.state.keysAhead.clear();
  session.state.fullFieldEndedMs = -1;
  session.state.lastActivity = portico::SecondsOfDay(session);
  return status;
}

std::optional<int> ProtocolMenu(portico::Session& session, TransferDirection direction,
                                std::string_view fileName) {
  portico::NewLines(session, 2);
  SayLine(session,
          direction == TransferDirection::kDownload
              ? " Please Select Download Protocol. [ENTER] Aborts."
              : " Please Select Upload Protocol. [ENTER] Aborts.",
          colour::kLightRed);
  SayLine(session, std::string(76, '-'), colour::kDarkGrey);
  for (const Protocol& protocol : kProtocolTable)
    SayLine(session, protocol.menuLine, colour::kYellow);
  portico::NewLines(session, 2);
  portico::ReadInput(session, {.maxLen = 1,
                               .timeout = 180,
                               .echoFg = colour::kYellow,
                               .echoBg = colour::kBlue,
                               .autoReturn = true,
                               .prompt = "Download Protocol: ",
                               .promptFg = colour::kCyan,
                               .promptBg = colour::kBlack,
                               .echo = true});
  const Protocol* protocol = ProtocolOfKey(platform::UpperCase(session.state.lastInput));
  if (protocol == nullptr) return std::nullopt;
  return runTransferBatch(session, direction, protocol->key, fileName);
}

std::string UploadFileName(std::string_view fileName, int node) {
  return std::string(fileName) + ".UP" + std::to_string(node);
}

UploadOutcome UploadReplacing(portico::Session& session, std::string_view fileName) {
  const std::string received = UploadFileName(fileName, session.caller.nodeNumber);
  const platform::DosPath temporary = MallFile(session, received);
  const platform::DosPath target = MallFile(session, fileName);
  OrFatal(session, platform::DeleteFile(temporary), position::kUpload);
  ProtocolMenu(session, TransferDirection::kUpload, received);
  UploadOutcome outcome;
  const auto length = platform::FileExists(temporary) ? platform::FileLength(temporary)
                                                      : platform::Result<int64_t>(int64_t{0});
  if (length.ok() && *length > 0) {
    const UploadKind* kind = UploadKindOf(fileName);
    if (kind != nullptr) {
      OrFatal(session, malldata::CutTransferPadding(temporary, kind->recordSize),
              position::kUpload);
      outcome.problem = OrFatal(session, kind->problem(temporary), position::kUpload);
    }
    if (outcome.problem.empty()) {
      if (kind != nullptr && kind->comparesStock) {
        outcome.stockChanges =
            OrFatal(session, malldata::CompareStockCounts(target, temporary, kListedStockChanges),
                    position::kUpload);
      }
      OrFatal(session, platform::RenameFile(temporary, target), position::kUpload);
      outcome.kind = UploadOutcome::Kind::kReplaced;
      return outcome;
    }
    outcome.kind = UploadOutcome::Kind::kRefused;
  }
  OrFatal(session, platform::DeleteFile(temporary), position::kUpload);
  return outcome;
}

void OfflineManagerDownload(portico::Session& session) {
  portico::ClearScreen(session, 0);
  for (const char* line :
       {" OWNERKIT.ZIP is the 'Heart' of the InterBBS Mall. With it you can edit your",
        " Store and Product Departments and upload them when done. BEFORE OPERATING BE",
        " SURE TO GET A |CODE| FROM YOUR SYSOP so you TOO can have your own online", " Business!"})
    SayLine(session, line, colour::kLightCyan);
  portico::NewLines(session, 2);
  if (!platform::FileExists(MallFile(session, kOwnerKitArchive))) {
    SayLine(session, "Sorry, but the Sysop Doesn't have OWNERKIT.ZIP Available for Download.",
            colour::kLightRed);
    portico::PressEnter(session);
    return;
  }
  ProtocolMenu(session, TransferDirection::kDownload, kOwnerKitArchive);
}

}  // namespace mall
