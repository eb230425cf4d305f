/*
 * Keeps each node's cart and its note in step from one call to the next. The note records the
 * store the cart belongs to, how many of its lines an earlier call left, and any sending that was
 * begun but not confirmed. SettledCartNote resolves such a sending first, and the start of a call,
 * the store check and the discarding of a cart all go through it before they use the lines. Where
 * both files are emptied or deleted, the cart goes before the note.
 */
#include "door/mall/cartkeeping.h"

#include <optional>
#include <string_view>
#include <utility>

#include "door/mall/sayline.h"
#include "door/portico/callerrecord.h"
#include "door/portico/display.h"
#include "door/portico/failurepositions.h"
#include "door/portico/lockwait.h"
#include "door/portico/portico.h"
#include "door/portico/readinput.h"
#include "malldata/cart.h"
#include "malldata/fields.h"
#include "malldata/product.h"
#include "malldata/registry.h"
#include "malldata/store.h"
#include "platform/dosfs.h"
#include "platform/filelock.h"
#include "platform/numbers.h"
#include "platform/pccolours.h"
#include "platform/text.h"

namespace mall {

namespace colour = platform::colour;

namespace {

// The most cart lines the opening screen lists; the rest are counted.
constexpr size_t kNoticeLines = 5;

// Named by node, not by caller, so the next caller on the node finds what the last one left. The
// ordering and viewing code reaches the cart through visit.cartFileName, which has to name this
// same file.
platform::DosPath CartFile(const portico::Session& session) {
  return MallFile(session, malldata::CartFileName(session.caller.nodeNumber));
}

platform::DosPath NoteFile(const portico::Session& session) {
  return MallFile(session, malldata::CartNoteFileName(session.caller.nodeNumber));
}

// A missing cart gives an empty list, while a cart that cannot be read ends the session. Each line
// carries its number in the file, which DiscardCart needs to write it back.
std::vector<malldata::NumberedCartLine> LiveLines(portico::Session& session) {
  const platform::DosPath cart = CartFile(session);
  if (!platform::FileExists(cart)) return {};
  return OrFatal(session, malldata::ReadCartLines(cart), position::kCartKeeping);
}

// The store's name as the caller knows it, or its code when its store file cannot be read.
std::string StoreNameOf(portico::Session& session, const std::string& code) {
  auto store = malldata::ReadStoreFile(MallFile(session, malldata::StoreFileName(code)));
  // A blank name falls back to the code as well, so the notices never show an empty store name.
  if (!store || platform::TrimRight(store->storeName).empty()) return code;
  return malldata::TerminalSafe(platform::TrimRight(store->storeName));
}

void Log(portico::Session& session, int code, const std::string& detail) {
  portico::LogFailure(session, code, position::kCartKeeping, detail);
}

// Pauses by itself, so its callers return straight after it.
void Message(portico::Session& session, std::string_view text) {
  portico::PutText(session, text, {.fg = colour::kLightCyan, .row = 21, .col = 2, .markup = true});
  portico::Delay(session, 3);
}

void ScreenMessage(portico::Session& session, const std::vector<std::string>& lines) {
  portico::ClearScreen(session, 0);
  for (const std::string& line : lines) SayLine(session, line, colour::kLightRed);
  portico::PressEnter(session);
}

constexpr std::string_view kStillSending =
    "I'm Sorry but your cart is still being sent from an earlier call. ";

}  // namespace

// Returns false only when the order file stays locked past the wait; the note then still carries
// the sending and the cart must not be touched. On true no sending is pending, but the cart may
// have been emptied on the way, so callers look at the lines only afterwards.
bool SettledCartNote(portico::Session& session, malldata::CartNote& note) {
  const platform::DosPath notePath = NoteFile(session);
  note = OrFatal(session, malldata::ReadCartNote(notePath), position::kCartKeeping);
  if (!note.sending) return true;
  const std::string cartName = malldata::CartFileName(session.caller.nodeNumber);
  // Refers into note.sending, so each use has to come before the reset or the assignment of an
  // empty note below.
  const std::string& orderFile = note.sending->orderFileName;
  const std::string code = malldata::StoreCodeOfFileName(orderFile);
  malldata::SentFinding found;
  // Only a store order file is looked at, whatever the note says.
  if (malldata::IsMallStoreCode(code) &&
      platform::SameDosName(orderFile, malldata::StoreOrderFileName(code))) {
    platform::Result<malldata::SentFinding> looked = malldata::FindSentOrder(
        MallFile(session, orderFile), *note.sending, portico::SessionLockWait(session));
    if (!looked) {
      // Only a lock timeout can be put off to a later try; any other failure ends the session
      // here.
      if (looked.failure().code != platform::failure::kDeviceTimeout)
        FailAt(session, looked.failure(), position::kCartKeeping);
      Log(session, looked.failure().code,
          "the order of cart " + cartName + " cannot be settled yet: " + looked.failure().detail);
      return false;
    }
    found = *looked;
  } else {
    // The search is skipped, so found.sent keeps its initial value and that decides the case
    // below.
    found.why = "the note names no store order file";
  }
  switch (found.sent) {
    case malldata::Sent::kYes:
      // The order is in the store's file, so the cart has done its work. The caller's copy of the
      // note is cleared to match the one on disk.
      FinishCart(session);
      note = {};
      return true;
    case malldata::Sent::kNo:
      // Depends on the wording FindSentOrder gives as its reason: if "cut off" is rephrased there,
      // this log entry silently disappears.
      if (found.why.find("cut off") != std::string::npos)
        Log(session, platform::failure::kDeviceIoError, orderFile + ": " + found.why);
      // The order never reached the store, so only the sending mark goes. The lines, the store
      // code and the inherited count stay, and the cart can be sent again.
      note.sending.reset();
      OrFatal(session, malldata::WriteCartNote(notePath, note), position::kCartKeeping);
      return true;
    case malldata::Sent::kUnknown:
      // It may be in the orders the store has been sent already: the cart goes, so that it is
      // never sent twice, and the sysop learns that it may be missing.
      Log(session, platform::failure::kDeviceIoError,
          "the order of cart " + cartName + " may or may not be in " + orderFile + " (" +
              found.why + "); the cart is removed so it is never sent twice");
      FinishCart(session);
      note = {};
      return true;
  }
  return true;
}

// Returns the lines to show when the call starts, or none when there is nothing to tell. It has to
// run before this call adds lines, because whatever the cart holds now is counted as inherited.
std::vector<std::string> SettleNodeFiles(portico::Session& session) {
  const int node = session.caller.nodeNumber;
  // It may hold the card number of a call killed during its download.
  if (platform::Status removed =
          platform::DeleteFile(MallFile(session, malldata::OrderDownloadFileName(node)));
      !removed) {
    // Logged only, so a file that cannot be deleted does not keep the caller out.
    Log(session, removed.failure().code, removed.failure().detail);
  }
  malldata::CartNote note;
  // Leaves before the cart or note is changed, as the earlier sending still needs both.
  if (!SettledCartNote(session, note)) {
    return {"An order from this node's cart is still being sent by an earlier call.",
            "The cart cannot be used until that is done."};
  }
  const platform::DosPath cart = CartFile(session);
  // Asked after the settling, which may itself have emptied the cart.
  if (!malldata::CartHeld(cart)) {
    OrFatal(session, platform::DeleteFile(cart), position::kCartKeeping);
    OrFatal(session, platform::DeleteFile(NoteFile(session)), position::kCartKeeping);
    return {};
  }
  // Every line there now was left by an earlier call.
  note.inheritedLines = OrFatal(session, malldata::CartLineCount(cart), position::kCartKeeping);
  // A failed write is logged and the call goes on.
  if (platform::Status noted = malldata::WriteCartNote(NoteFile(session), note); !noted)
    Log(session, noted.failure().code, noted.failure().detail);
  const std::vector<malldata::NumberedCartLine> lines = LiveLines(session);
  // A cart with nothing but deleted lines stays on disk but gives no notice.
  if (lines.empty()) return {};

  std::vector<std::string> notice{"An earlier call on this node left these products in the cart:"};
  if (!note.storeCode.empty())
    notice.push_back("  at " + StoreNameOf(session, note.storeCode).substr(0, 70));
  for (size_t i = 0; i < lines.size() && i < kNoticeLines; ++i) {
    const malldata::CartLine& line = lines[i].line;
    notice.push_back("  " + platform::Trim(platform::numberText(line.quantity)) + " x " +
                     malldata::TerminalSafe(platform::TrimRight(line.description.substr(0, 50))) +
                     "  $" + platform::Trim(platform::numberText(line.amount)));
  }
  // With eight lines, five are listed and this adds "and 3 more".
  if (lines.size() > kNoticeLines)
    notice.push_back("  and " + std::to_string(lines.size() - kNoticeLines) + " more");
  notice.push_back("They are in your cart now: send them, or empty the cart with \"Cancel Your");
  // Without a store code nobody knows whose stock the lines came from, so the notice promises no
  // return; DiscardCart counts such lines as not returned.
  notice.push_back(note.storeCode.empty()
                       ? "Order\" in the store."
                       : "Order\" in that store, and they go back to the store's stock.");
  return notice;
}

// Settles any earlier sending, then lets the cart through if it has no noted store, belongs to
// this store or holds no live lines. onProductScreen chooses between a one-line message over the
// product and a full screen that waits for Enter.
bool CartFitsStore(portico::Session& session, MallSession& visit, bool onProductScreen) {
  malldata::CartNote note;
  if (!SettledCartNote(session, note)) {
    if (onProductScreen) {
      Message(session, kStillSending);
    } else {
      ScreenMessage(session, {std::string(kStillSending), "Please try again later."});
    }
    return false;
  }
  if (note.storeCode.empty() || platform::SameDosName(note.storeCode, visit.storeCode)) return true;
  // Lines that were all deleted do not tie the cart to its old store.
  if (LiveLines(session).empty()) return true;
  if (onProductScreen) {
    Message(session,
            "I'm Sorry but your cart holds another store's order: send or cancel it there. ");
  } else {
    ScreenMessage(session,
                  {"Your cart holds products of " + StoreNameOf(session, note.storeCode) + ".",
                   "Send that order or cancel it in that store first."});
  }
  return false;
}

// Hands failures back instead of ending the session, because OrderProduct has already taken stock
// and must return it first.
platform::Status NoteCartStore(portico::Session& session, MallSession& visit) {
  platform::Result<malldata::CartNote> read = malldata::ReadCartNote(NoteFile(session));
  if (!read) return read.failure();
  malldata::CartNote note = std::move(*read);
  // For the same store the note stays as it is, inherited count included, so an earlier call's
  // lines can still give back their stock after this call adds its own.
  if (platform::SameDosName(note.storeCode, visit.storeCode)) return platform::Status::Ok();
  // The lines already there are of no known store (a cart without a note) or deleted: their
  // stock is not the visit's store's to take back.
  note.storeCode = visit.storeCode;
  // With the count left standing, DiscardCart would return the old lines' stock to this store's
  // product file.
  note.inheritedLines = 0;
  return malldata::WriteCartNote(NoteFile(session), note);
}

// Returns no value, with the cart untouched, while an earlier sending is unsettled. Otherwise it
// gives back the stock of inherited lines only, then empties the cart and its note.
std::optional<StockReturned> DiscardCart(portico::Session& session) {
  StockReturned result;
  malldata::CartNote note;
  if (!SettledCartNote(session, note)) return std::nullopt;
  const platform::DosPath cart = CartFile(session);
  const platform::LockWait wait = portico::SessionLockWait(session);
  for (const malldata::NumberedCartLine& numbered : LiveLines(session)) {
    if (numbered.number > note.inheritedLines) break;  // this call's lines keep their stock taken
    if (note.storeCode.empty()) {
      ++result.notReturned;
      continue;
    }
    const malldata::CartLine& line = numbered.line;
    platform::Result<bool> returned =
        malldata::ReturnStock(MallFile(session, malldata::ProductFileName(note.storeCode)), 0,
                              line.stockNumber, line.quantity, wait);
    if (!returned) {
      // A locked product is logged and counted, and the other lines still get their turn. Any
      // other failure ends the session; lines already returned are marked by then, so a later
      // cancel does not repeat them.
      if (returned.failure().code != platform::failure::kDeviceTimeout)
        FailAt(session, returned.failure(), position::kCartKeeping);
      Log(session, returned.failure().code,
          "the stock of " + malldata::TerminalSafe(platform::TrimRight(line.stockNumber)) +
              " did not go back: " + returned.failure().detail);
      ++result.notReturned;
      continue;
    }
    // The call worked but no stock was put back, so the line is counted without a log entry.
    if (!*returned) {
      ++result.notReturned;
      continue;
    }
    ++result.returned;
    // Marked at once, so that a call killed before the cart goes never gives the stock back twice.
    malldata::CartLine done = line;
    malldata::MarkDeleted(done);
    OrFatal(session, malldata::WriteCartLine(cart, numbered.number, done), position::kCartKeeping);
  }
  // Reached for this call's own lines too: they vanish with the cart while their stock stays
  // taken.
  OrFatal(session, malldata::EmptyCart(cart), position::kCancelCart);
  OrFatal(session, malldata::EmptyCartNote(NoteFile(session)), position::kCancelCart);
  return result;
}

void FinishCart(portico::Session& session) {
  // The cart is emptied before its note: a note without a cart is harmless, a cart without the
  // note of its sent order could be sent again.
  OrFatal(session, malldata::EmptyCart(CartFile(session)), position::kCartKeeping);
  OrFatal(session, malldata::EmptyCartNote(NoteFile(session)), position::kCartKeeping);
}

// Removes the node's files once the cart is empty or missing. A cart that still holds something is
// kept together with its note for the next call on this node, where SettleNodeFiles picks it up.
void TidyNodeFiles(portico::Session& session) {
  const platform::DosPath cart = CartFile(session);
  if (malldata::CartHeld(cart)) return;
  for (const platform::DosPath& file : {cart, NoteFile(session)}) {
    // A failure is only logged, and the loop still goes on to the other file.
    if (platform::Status removed = platform::DeleteFile(file); !removed)
      Log(session, removed.failure().code, removed.failure().detail);
  }
}

}  // namespace mall
