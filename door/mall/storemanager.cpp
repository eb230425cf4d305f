/*
 * Signs a store owner in by store code and password, then lets the owner fetch, replace or delete
 * the store's files from a menu. The menu loop keeps a record of the orders downloaded, set by the
 * orders download and used or cleared by the two delete items, so that orders the owner has not
 * taken are not removed without a question. The order file and the update log are worked on under
 * a lock: when another program holds it too long the owner is told and the menu goes on, while
 * other failures there end the session. The count of wrong passwords is held by the caller of this
 * code and passed in by reference.
 */
#include "door/mall/storemanager.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "door/mall/logo.h"
#include "door/mall/mallsession.h"
#include "door/mall/menubar.h"
#include "door/mall/sayline.h"
#include "door/mall/transferline.h"
#include "door/mall/transfers.h"
#include "door/portico/boxit.h"
#include "door/portico/callerrecord.h"
#include "door/portico/display.h"
#include "door/portico/failurepositions.h"
#include "door/portico/lockwait.h"
#include "door/portico/portico.h"
#include "door/portico/readinput.h"
#include "door/portico/sessionstate.h"
#include "malldata/fields.h"
#include "malldata/netfiles.h"
#include "malldata/registry.h"
#include "malldata/takenorders.h"
#include "malldata/uploads.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/numbers.h"
#include "platform/pccolours.h"
#include "platform/status.h"
#include "platform/text.h"

namespace mall {

namespace colour = platform::colour;

namespace {

// The entries stand in the order of the case labels in RunStoreManagerMenu. Item 9 has no case of
// its own and leaves through the default.
constexpr std::array<MenuItem, 9> kStoreManagerMenu{{
    {.hotKey = '1', .text = "^1^} Download Orders for your Business}"},
    {.hotKey = '2', .text = "^2^} Download Your .STR Store File}"},
    {.hotKey = '3', .text = "^3^} Download Your .DPT Department File}"},
    {.hotKey = '4', .text = "^4^} Upload New .STR Store File}"},
    {.hotKey = '5', .text = "^5^} Upload New .DPT Department File}"},
    {.hotKey = '6', .text = "^6^} Delete Your Business From Mall}"},
    {.hotKey = '7', .text = "^7^} Delete Order for your Business}"},
    {.hotKey = '8', .text = "^8^} Update Your Business}"},
    {.hotKey = '9', .text = "^9^} Quit to Main Menu}"},
}};

// The box fills rows 2 to 4 and the prompt stands on row 3. No line feed is asked for, so what the
// owner types follows the prompt inside the box.
void LoginBox(portico::Session& session, std::string_view prompt) {
  portico::ClearScreen(session, colour::kBlack);
  portico::DrawBox(session, {.top = 2, .left = 2, .bottom = 4, .right = 80},
                   {.frame = portico::BoxFrame::kDouble,
                    .frameFg = colour::kLightMagenta,
                    .fillFg = colour::kLightGrey,
                    .fillBg = colour::kLightGrey,
                    .shadowBg = colour::kMagenta});
  portico::PutText(
      session, prompt,
      {.fg = colour::kRed, .bg = colour::kLightGrey, .row = 3, .col = 3, .markup = true});
}

// The pause is needed because the screen drawn next clears this one, and the message would be gone
// before it could be read.
void Refuse(portico::Session& session, std::string_view message) {
  portico::ClearScreen(session, colour::kBlack);
  SayLine(session, message, colour::kLightRed);
  portico::PressEnter(session);
}

void DrawStoreManagerMenu(portico::Session& session) {
  portico::ClearScreen(session, colour::kBlack);
  portico::DrawBox(session, {.top = 6, .left = 35, .bottom = 19, .right = 75},
                   {.frame = portico::BoxFrame::kDouble,
                    .frameFg = colour::kCyan,
                    .fillFg = colour::kDarkGrey,
                    .fillChar = 176,
                    .title = "Store Manager Menu",
                    .titleFg = colour::kLightRed,
                    .titleBg = colour::kRed});
  // Drawn second because it shares rows 18 and 19 with the menu box in columns 35 to 60, where the
  // later box has to win.
  portico::DrawBox(
      session, {.top = 18, .left = 30, .bottom = 22, .right = 60},
      {.frame = portico::BoxFrame::kSingle, .frameFg = colour::kCyan, .fillFg = colour::kDarkGrey});
  using portico::PutText;
  DrawKeyHints(session);
  // Read once for both lines, so that time and date belong to the same moment. Two readings around
  // midnight could pair 23:59 with the next day's date.
  const platform::DateTime now = session.clock().Now();
  PutText(session, "}Current Time:} " + platform::TimeText(now),
          {.fg = colour::kDarkGrey, .row = 19, .col = 3, .lineFeed = true, .markup = true});
  PutText(session, "}Current Date:} " + platform::DateText(now),
          {.fg = colour::kDarkGrey, .row = 20, .col = 3, .lineFeed = true, .markup = true});
  DrawLogo(session, colour::kLightMagenta);
}

// What the owner took of the store order file in this call: what a delete removes without asking.
using Downloaded = std::optional<malldata::TakenOrders>;

// Says `lines`, then waits for Enter, so the owner reads them before the menu comes back.
void Tell(portico::Session& session, const std::vector<std::string>& lines,
          int colour = colour::kLightCyan) {
  // The screen is not cleared here: the text goes below what is already shown, such as a question
  // and its answer. Callers that want an empty screen clear it first.
  portico::NewLines(session, 1);
  for (const std::string& line : lines) SayLine(session, line, colour);
  portico::PressEnter(session);
}

// Gives "1 order", but "0 orders" and "3 orders".
std::string Orders(int64_t count) {
  return std::to_string(count) + (count == 1 ? " order" : " orders");
}

// For the store and product files, where the result of the transfer changes nothing afterwards.
// The order file goes through DownloadOrders, which has to know whether the transfer finished.
void Download(portico::Session& session, const std::string& fileName) {
  portico::ClearScreen(session, colour::kBlack);
  if (!platform::FileExists(MallFile(session, fileName))) {
    SayLine(session, "No Such File.", colour::kLightRed);
    portico::PressEnter(session);
    return;
  }
  ProtocolMenu(session, TransferDirection::kDownload, fileName);
}

constexpr std::string_view kBusy =
    "I'm Sorry but your order file is busy on another node. Please try again later.";

// True, once logged with the holder, when `failure` is a lock another node or postrel kept past
// the lock limit; the menu then goes on. Any other failure ends the session.
bool LockedElsewhere(portico::Session& session, const platform::Failure& failure) {
  // FailAt does not come back, so past this test the failure is a lock timeout and the result is
  // always true. Callers can therefore write `!done && LockedElsewhere(...)` and use *done
  // afterwards without a branch for other failures.
  if (failure.code != platform::failure::kDeviceTimeout)
    FailAt(session, failure, position::kStoreManager);
  portico::LogFailure(session, failure.code, position::kStoreManager, failure.detail);
  return true;
}

// The orders of the file as they are now, or nothing (after telling the owner) while another
// program keeps the file locked.
std::optional<malldata::TakenOrders> TakeOrdersNow(portico::Session& session,
                                                   const platform::DosPath& file) {
  platform::Result<malldata::TakenOrders> taken =
      malldata::TakeOrders(file, portico::SessionLockWait(session));
  if (taken) return *taken;
  LockedElsewhere(session, taken.failure());
  Tell(session, {std::string(kBusy)}, colour::kLightRed);
  // By now the owner has read the message and pressed Enter, so a caller that gets nothing just
  // returns to the menu.
  return std::nullopt;
}

// The orders download: the order file as it is when the transfer starts (taken under its lock,
// so an order being appended is in it whole or not at all) counts as downloaded once the transfer
// has finished; orders appended while it runs stay for the next download.
void DownloadOrders(portico::Session& session, const std::string& code, Downloaded& downloaded) {
  portico::ClearScreen(session, colour::kBlack);
  const platform::DosPath file = MallFile(session, malldata::StoreOrderFileName(code));
  if (!platform::FileExists(file)) {
    SayLine(session, "No Such File.", colour::kLightRed);
    portico::PressEnter(session);
    return;
  }
  // Has to come before the transfer. Taken afterwards, the record would include orders appended
  // while the file was being sent, and a later delete would remove orders the owner never
  // received.
  const std::optional<malldata::TakenOrders> taken = TakeOrdersNow(session, file);
  if (!taken) return;
  const std::optional<int> status =
      ProtocolMenu(session, TransferDirection::kDownload, malldata::StoreOrderFileName(code));
  // With no status or a non-zero one, `downloaded` keeps its earlier value. If a first transfer of
  // 3 orders finished and a second one broke off, those 3 are still the ones a delete removes.
  if (status && *status == 0) downloaded = *taken;
}

void Upload(portico::Session& session, const std::string& fileName) {
  portico::ClearScreen(session, colour::kBlack);
  // The outcome is one of three kinds. The first two leave the old file in place and return from
  // the switch, so the code below it runs only for a file that was replaced.
  const UploadOutcome outcome = UploadReplacing(session, fileName);
  switch (outcome.kind) {
    case UploadOutcome::Kind::kNothingArrived:
      Tell(session, {"Nothing arrived; " + fileName + " is unchanged."}, colour::kLightRed);
      return;
    case UploadOutcome::Kind::kRefused:
      Tell(session, {outcome.problem, fileName + " is unchanged."}, colour::kLightRed);
      return;
    case UploadOutcome::Kind::kReplaced:
      break;
  }
  // No stock comparison came with this upload, so there are no counts to report.
  if (!outcome.stockChanges) {
    Tell(session, {"Your " + fileName + " is in place."});
    return;
  }
  const malldata::StockChanges& changes = *outcome.stockChanges;
  // With 5 products in the new file and 4 in the old one, SHOP1 reads: Your SHOP1.DPT is in place:
  // 5 products (4 before).
  std::vector<std::string> lines = {"Your " + fileName +
                                    " is in place: " + std::to_string(changes.newCount) +
                                    " products (" + std::to_string(changes.oldCount) + " before)."};
  if (changes.changed > 0) {
    lines.push_back("Stock counts now as in your file, not as the mall kept them (" +
                    std::to_string(changes.changed) + " products):");
    for (const malldata::StockChange& change : changes.listed) {
      lines.push_back(
          "  #" + std::to_string(change.number) + " " + malldata::TerminalSafe(change.stockNumber) +
          ":" + platform::numberText(change.before) + " ->" + platform::numberText(change.after));
    }
    // `listed` may hold fewer entries than `changed` counts. With 12 changed and 10 listed the
    // last line says "and 2 more."; with equal numbers it is left out.
    const int more = changes.changed - static_cast<int>(changes.listed.size());
    if (more > 0) lines.push_back("  and " + std::to_string(more) + " more.");
  }
  // Counted apart from the stock changes: here the product number stayed but now stands for
  // another stock number. Only the total is told.
  if (changes.replaced > 0) {
    lines.push_back(std::to_string(changes.replaced) +
                    " product numbers hold another stock number than before.");
  }
  Tell(session, lines);
}

// Deletes the orders taken, under the file's lock; what came in since stays. The sentence said.
std::string DeleteTaken(portico::Session& session, const std::string& code,
                        const malldata::TakenOrders& taken) {
  // The result is returned as a sentence and not shown, so that DeleteOrders can show it alone and
  // DeleteStore can put it among its own lines.
  const platform::Result<malldata::OrdersDeleted> done =
      malldata::DeleteTakenOrders(MallFile(session, malldata::StoreOrderFileName(code)), taken,
                                  portico::SessionLockWait(session));
  // Other failures end the session inside LockedElsewhere, so *done below holds a value.
  if (!done && LockedElsewhere(session, done.failure())) {
    return "Your order file is busy on another node; nothing is deleted. Please try again later.";
  }
  const malldata::OrdersDeleted& deleted = *done;
  // The orders taken are no longer in the file as they were, so nothing is removed, rather than
  // deleting something the owner has not seen.
  if (!deleted.stillThere) {
    return "Your orders changed since you took them (sent on or deleted); nothing is deleted.";
  }
  std::string said = Orders(deleted.deleted) + " deleted.";
  // With 3 orders taken and 1 appended since, the text is: 3 orders deleted. 1 order that came in
  // since stays for your next download.
  if (deleted.kept > 0) {
    said += " " + Orders(deleted.kept) + " that came in since " +
            (deleted.kept == 1 ? "stays" : "stay") + " for your next download.";
  }
  return said;
}

// Only the orders the owner downloaded in this call go; with none downloaded the owner is told
// how many there are and asked first.
void DeleteOrders(portico::Session& session, const std::string& code, Downloaded& downloaded) {
  portico::ClearScreen(session, colour::kBlack);
  const platform::DosPath file = MallFile(session, malldata::StoreOrderFileName(code));
  Downloaded taking = downloaded;
  // Cleared before the attempt, so one download serves one delete. If the file turns out to be
  // busy, choosing the item again goes by way of the count and the question.
  downloaded.reset();
  if (!taking) {
    const std::optional<malldata::TakenOrders> counted = TakeOrdersNow(session, file);
    if (!counted) return;
    const malldata::TakenOrders& all = *counted;
    if (all.orders == 0) {
      Tell(session, {"You have no orders to delete."});
      return;
    }
    SayLine(session, "You have not downloaded your orders in this call.", colour::kLightRed);
    SayLine(session,
            "DELETE ALL " + platform::UpperCase(Orders(all.orders)) +
                " WITHOUT DOWNLOADING THEM? [y/N]: ",
            colour::kLightRed, LineEnd::kStay);
    AskField(session, 1);
    // Only y or Y goes on; an empty answer or another key counts as no.
    if (platform::UpperCase(session.state.lastInput) != "Y") {
      Tell(session, {"Nothing deleted."});
      return;
    }
    // What goes is what was counted for the question, so an order that arrives while the owner is
    // thinking about the answer is kept.
    taking = all;
  }
  Tell(session, {DeleteTaken(session, code, *taking)});
}

// The store, product and order files go only after an explicit Y; the orders counted at the
// question go, ones that come in after it stay.
void DeleteStore(portico::Session& session, const std::string& code, Downloaded& downloaded) {
  portico::ClearScreen(session, colour::kBlack);
  const std::optional<malldata::TakenOrders> counted =
      TakeOrdersNow(session, MallFile(session, malldata::StoreOrderFileName(code)));
  // A busy order file stops the whole deletion here, before the question, with the store and
  // product files still in place.
  if (!counted) return;
  const malldata::TakenOrders& orders = *counted;
  if (orders.orders > 0) {
    SayLine(session,
            "Your order file holds " + Orders(orders.orders) + "; they are deleted with the store.",
            colour::kLightRed);
  }
  SayLine(session, "WARNING: YOU ARE ABOUT TO DELETE YOUR STORE FROM THE MALL. PROCEED [y/N]: ",
          colour::kLightRed, LineEnd::kStay);
  AskField(session, 1);
  if (platform::UpperCase(session.state.lastInput) != "Y") {
    Tell(session, {"Your store stays as it is."});
    return;
  }
  // A failed delete ends the session here, before the product file and the orders are touched.
  OrFatal(session, platform::DeleteFile(MallFile(session, malldata::StoreFileName(code))),
          position::kStoreManager);
  OrFatal(session, platform::DeleteFile(MallFile(session, malldata::ProductFileName(code))),
          position::kStoreManager);
  // The record describes orders that go with the store, so it must not be offered to a later
  // delete.
  downloaded.reset();
  std::vector<std::string> said = {
      "Your store is deleted from the mall: " + malldata::StoreFileName(code) + ", " +
      malldata::ProductFileName(code) + "."};
  // Tests the length and not the number of orders, so DeleteTaken also runs when something was
  // taken that does not count as an order.
  if (orders.length > 0) said.push_back(DeleteTaken(session, code, orders));
  // The registry file is left alone, and that file is all storeManagerLogin looks at. The owner
  // can still sign in, and can upload again from the menu that comes back after this.
  said.push_back("Your code and password stay, so a new store file can be uploaded later.");
  Tell(session, said);
}

void RecordUpdate(portico::Session& session, const std::string& code) {
  const platform::Status recorded = malldata::AppendUpdateLog(
      MallFile(session, malldata::kUpdateLogName), code, portico::SessionLockWait(session));
  portico::ClearScreen(session, colour::kBlack);
  // Past this branch the code is in the log: a lock timeout returns here and other failures end
  // the session, so the message below is not shown for an update that was not recorded.
  if (!recorded && LockedElsewhere(session, recorded.failure())) {
    Tell(session,
         {"I'm Sorry but the update log is busy on another node.",
          "Your store is not recorded. Please try again later."},
         colour::kLightRed);
    return;
  }
  Tell(session, {"Your store is sent to the other BBSes of the network with the next mail run."});
}

// Logs the wrong password, then waits the longer the more there were this call (2, 4, ...
// seconds); the last one allowed ends the call.
void WrongPassword(portico::Session& session, const std::string& code, StoreManagerLogins& logins) {
  // Counted up in the caller's object, so going back to the main menu and signing in again does
  // not start the count afresh.
  const int wrong = ++logins.wrongPasswords;
  const int allowed = StoreManagerLogins::kWrongPasswordsPerCall;
  // Logged before the limit is tested, so the attempt that ends the call has its line too. The
  // line names code, count, node and caller, but not what was typed.
  portico::LogFailure(session, platform::failure::kPermissionDenied, position::kStoreManagerLogin,
                      "wrong store manager password for " + platform::UpperCase(code) + " (" +
                          std::to_string(wrong) + " of " + std::to_string(allowed) +
                          " this call), node " + std::to_string(session.caller.nodeNumber) +
                          ", caller " + platform::Trim(session.caller.fullName));
  if (wrong >= allowed) {
    portico::ClearScreen(session, colour::kBlack);
    SayLine(session, "WRONG PASSWORD. PLEASE CONSULT SYSOP", colour::kLightRed);
    SayLine(session, "Too many wrong passwords: this call ends here.", colour::kLightRed);
    // Leaves the two lines on the screen for a moment before the session closes.
    portico::Delay(session, 3);
    portico::EndSession(session, 'Y');
  }
  // The first wrong password waits 2 << 0 = 2 seconds and the second 2 << 1 = 4. The last one
  // allowed does not get here, since the call has ended above.
  portico::Delay(session, 2 << (wrong - 1));
}

}  // namespace

std::optional<std::string> storeManagerLogin(portico::Session& session,
                                             StoreManagerLogins& logins) {
  LoginBox(session, " Please Enter Your CODE: ");
  AskField(session, 8);
  // Copied, because the password is read into the same lastInput and would overwrite the code.
  const std::string code = session.state.lastInput;
  // The form of the code is checked first, and || stops there when it fails, so only a well-formed
  // code is made into a file name and looked up on disk.
  if (!malldata::IsMallStoreCode(code) ||
      !platform::FileExists(MallFile(session, malldata::RegistryFileName(code)))) {
    Refuse(session, "WRONG CODE. PLEASE CONSULT SYSOP.");
    return std::nullopt;
  }
  LoginBox(session, " Please Enter Your Password: ");
  portico::ReadInput(session, {.maxLen = 8,
                               .timeout = 180,
                               .echoFg = colour::kYellow,
                               .echoBg = colour::kBlue,
                               .autoReturn = true,
                               .promptFg = colour::kYellow,
                               .promptBg = colour::kBlue});
  // OrFatal ends the session when the registry file cannot be read, so a read failure is not
  // counted as a wrong password.
  const bool matches =
      OrFatal(session,
              malldata::CheckStorePassword(MallFile(session, malldata::RegistryFileName(code)),
                                           session.state.lastInput,
                                           malldata::ScrambleKey(session.machine.settings)),
              position::kStoreManager);
  // Cleared for right and wrong passwords alike, and before WrongPassword, which may end the
  // session; the typed password does not stay in the session state.
  session.state.lastInput.clear();
  if (!matches) {
    // Comes back only while attempts are left, and after its delay, so the refusal appears once
    // the wait is over.
    WrongPassword(session, code, logins);
    Refuse(session, "WRONG PASSWORD. PLEASE CONSULT SYSOP");
    return std::nullopt;
  }
  return code;
}

void RunStoreManagerMenu(portico::Session& session, const std::string& code) {
  // Lives as long as this menu. An owner who leaves by item 9 and signs in again starts with
  // nothing recorded, and a delete then asks first.
  Downloaded downloaded;
  for (;;) {
    DrawStoreManagerMenu(session);
    switch (ChooseMenuItem(session, kStoreManagerMenu, 9)) {
      case 1:
        DownloadOrders(session, code, downloaded);
        break;
      case 2:
        Download(session, malldata::StoreFileName(code));
        break;
      case 3:
        Download(session, malldata::ProductFileName(code));
        break;
      case 4:
        Upload(session, malldata::StoreFileName(code));
        break;
      case 5:
        Upload(session, malldata::ProductFileName(code));
        break;
      case 6:
        // The menu goes on after the store is deleted: the downloads then answer "No Such File.",
        // and items 4 and 5 can bring new files.
        DeleteStore(session, code, downloaded);
        break;
      case 7:
        DeleteOrders(session, code, downloaded);
        break;
      case 8:
        RecordUpdate(session, code);
        break;
      default:
        return;
    }
  }
}

void StoreManagerMenu(portico::Session& session, StoreManagerLogins& logins) {
  // An empty result means the refusal has been shown already, so control just goes back to the
  // caller.
  if (std::optional<std::string> code = storeManagerLogin(session, logins))
    RunStoreManagerMenu(session, *code);
}

}  // namespace mall
