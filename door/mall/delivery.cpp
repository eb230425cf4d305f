#include "door/mall/delivery.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "door/mall/cartkeeping.h"
#include "door/mall/checkout.h"
#include "door/mall/sayline.h"
#include "door/mall/transferline.h"
#include "door/mall/transfers.h"
#include "door/portico/callerrecord.h"
#include "door/portico/display.h"
#include "door/portico/failurepositions.h"
#include "door/portico/lockwait.h"
#include "door/portico/portico.h"
#include "door/portico/readinput.h"
#include "door/portico/sessionstate.h"
#include "malldata/cart.h"
#include "malldata/cartnote.h"
#include "malldata/orderform.h"
#include "malldata/registry.h"
#include "malldata/store.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/numbers.h"
#include "platform/pccolours.h"
#include "platform/status.h"

namespace mall {

namespace colour = platform::colour;

namespace {

int AskSendingMethod(portico::Session& session) {
  for (;;) {
    CheckoutScreen(session);
    SayLine(session, "Please Select Method of Sending Order:", colour::kLightCyan);
    portico::NewLines(session, 2);
    for (const char* line :
         {" [^1^] Send your order form to this store.  If the store's Home BBS is this",
          "       BBS then they will download your order form.  If the store's Home BBS",
          "       is on another BBS then it will be sent to it for download by store",
          "       owner.  IMPORTANT: This method your order can be more readily lost ",
          "       then method #2.",
          " [^2^] Download your order form so you can print it out and : Mail it to the",
          "       business or you can call in your order voice/fax to the Business",
          "       This is the surest and safest method."})
      SayLine(session, line, colour::kCyan);
    portico::NewLines(session, 1);
    SayLine(session, " Selection: ", colour::kLightMagenta, LineEnd::kStay);
    AskField(session, 1);
    const double method = platform::textValue(session.state.lastInput);
    if (method >= 1 && method <= 2) return static_cast<int>(method);
  }
}

// Removes the order download file however the download ends, the session's end included: it
// holds the caller's card details.
class DownloadFileGuard {
 public:
  explicit DownloadFileGuard(platform::DosPath path) : path_(std::move(path)) {}
  ~DownloadFileGuard() { (void)platform::DeleteFile(path_); }
  DownloadFileGuard(const DownloadFileGuard&) = delete;
  DownloadFileGuard& operator=(const DownloadFileGuard&) = delete;

 private:
  platform::DosPath path_;
};

}  // namespace

bool DeliverOrder(portico::Session& session, MallSession& visit,
                  const malldata::CheckoutOrder& order) {
  const int method = AskSendingMethod(session);
  CheckoutScreen(session);
  SayLine(session, "Processing Your Order Now....", colour::kLightCyan);
  std::optional<malldata::StoreRecord> store = ReadVisitStore(session, visit);
  if (!store) return false;
  const platform::DosPath cart = MallFile(session, visit.cartFileName);
  const std::vector<malldata::NumberedCartLine> lines =
      OrFatal(session, malldata::ReadCartLines(cart), position::kDelivery);
  const platform::DateTime now = session.clock().Now();

  if (method == 1) {
    // The whole form in one write under the file's lock: another node's order, the store
    // manager's deletion and postrel never meet half of it. Where it goes is noted beside the
    // cart first, so that a call killed before the cart is gone never has it sent twice.
    const platform::DosPath note =
        MallFile(session, malldata::CartNoteFileName(session.caller.nodeNumber));
    const malldata::AppendSteps steps{
        .wait = portico::SessionLockWait(session),
        .beforeWrite = [&](const platform::FileHandle& file, int64_t offset,
                           std::string_view text) -> platform::Status {
          platform::Result<malldata::SendingOrder> place =
              malldata::SendingPlace(file, visit.storeOrderFileName, offset, text);
          if (!place) return place.failure();
          return malldata::NoteSending(note, *place);
        }};
    platform::Status appended = malldata::appendOrderForm(
        MallFile(session, visit.storeOrderFileName), order, *store, lines, now, steps);
    if (!appended && appended.failure().code == platform::failure::kDeviceTimeout) {
      portico::LogFailure(session, appended.failure().code, position::kDelivery,
                          appended.failure().detail);
      SayLine(session, "I'm Sorry but the store's order file is busy on another node.",
              colour::kLightRed);
      SayLine(session, "Your order was not sent; it stays in your cart. Please try again later.",
              colour::kLightRed);
      portico::PressEnter(session);
      return false;
    }
    if (!appended) {
      // The file was cut back to its old length: the order is not there, and the next call
      // must not take it for one that may have gone out.
      platform::Result<malldata::CartNote> noted = malldata::ReadCartNote(note);
      if (noted && noted->sending) {
        noted->sending.reset();
        (void)malldata::WriteCartNote(note, *noted);
      }
      FailAt(session, appended.failure(), position::kDelivery);
    }
    FinishCart(session);
    return true;
  }
  const std::string download = malldata::OrderDownloadFileName(session.caller.nodeNumber);
  DownloadFileGuard guard(MallFile(session, download));
  OrFatal(session, malldata::writeOrderForm(MallFile(session, download), order, *store, lines, now),
          position::kDelivery);
  portico::ClearScreen(session, colour::kBlack);
  ProtocolMenu(session, TransferDirection::kDownload, download);
  portico::PressEnter(session);
  OrFatal(session, platform::DeleteFile(MallFile(session, download)), position::kDelivery);
  FinishCart(session);
  return true;
}

}  // namespace mall
