#include "offline/ownerkit/orders.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "malldata/takenorders.h"
#include "offline/ownerkit/orderpages.h"
#include "offline/toolkit/basics.h"
#include "offline/toolkit/lockwait.h"
#include "offline/toolkit/makewind.h"
#include "offline/toolkit/warning.h"
#include "platform/dosfs.h"
#include "platform/filelock.h"
#include "platform/numbers.h"
#include "platform/processes.h"
#include "platform/textscreen.h"

namespace ownerkit {

namespace {

namespace keys = platform::keys;

// A lock another program holds on the order file is waited for no longer than the lock limit,
// with a line on the screen meanwhile.
platform::LockWait LockWaitOf(Owner& owner) {
  return toolkit::ScreenLockWait(owner.screen, owner.settings.lockSeconds);
}

// Pages remembered to go back to, at most; beyond that every second one is forgotten and a page
// between two remembered ones is found again from the one before it.
constexpr size_t kRememberedPages = 4096;

void PaintOrderMenu(platform::TextScreen& screen) {
  ManagerScreen(screen, 3, 22,
                {"  Welcome To Quillsoft's Offline", " Order Manager Manager.  Here you",
                 " will be able to View, delete and", " Orders.; "});
}

// A line on the bottom row, the whole row.
void BottomRow(platform::TextScreen& screen, const std::string& text, int fg, int bg) {
  std::string line = " " + text;
  line.resize(80, ' ');
  Put(screen, 25, 1, line, fg, bg);
}

// The places of pages 0, stride, 2 stride, ...: going back finds a page from the one remembered
// before it, so memory stays the same however many pages there are.
class PageMemory {
 public:
  explicit PageMemory(const PagePlace& first) : places_{first} {}
  // Page `index` has been reached at `place`.
  void Reached(int64_t index, const PagePlace& place) {
    if (index % stride_ != 0 || index / stride_ != static_cast<int64_t>(places_.size())) return;
    places_.push_back(place);
    if (places_.size() < kRememberedPages) return;
    std::vector<PagePlace> kept;
    for (size_t i = 0; i < places_.size(); i += 2) kept.push_back(places_[i]);
    places_ = std::move(kept);
    stride_ *= 2;
  }
  // The place of page `index`, found from the remembered one before it.
  platform::Result<PagePlace> Find(OrderPages& pages, int64_t index) const {
    const size_t slot = static_cast<size_t>(index / stride_);
    PagePlace place = places_.at(slot);
    for (int64_t i = static_cast<int64_t>(slot) * stride_; i < index; ++i) {
      platform::Result<OrderPage> page = pages.PageAt(place);
      if (!page) return page.failure();
      place = page->next;
    }
    return place;
  }

 private:
  std::vector<PagePlace> places_;
  int64_t stride_ = 1;
};

void ShowPage(platform::TextScreen& screen, const OrderPage& page) {
  screen.SetColor(3, 0);
  screen.ClearScreen();
  for (size_t i = 0; i < page.rows.size(); ++i) {
    Put(screen, static_cast<int>(i) + 1, 1, page.rows[i], 3, 0);
  }
  if (page.place.order > 0) {
    std::string heading = "Order # " + platform::numberText(static_cast<double>(page.place.order));
    if (page.place.pageOfOrder > 1 || !page.lastOfOrder) {
      heading += ", page " + std::to_string(page.place.pageOfOrder);
    }
    if (!page.lastOfOrder) heading += " (the order goes on over the page)";
    Put(screen, 24, 2, heading, 11, 0);
  }
  BottomRow(screen,
            page.endOfFile ? "End of the orders. Press Enter to Continue, B to go back: "
                           : "Press Enter for the next page, B to go back, Q to quit: ",
            0, 7);
  screen.Locate(25, page.endOfFile ? 60 : 58);
}

enum class PageKey { kNext, kBack, kLeave };

PageKey ReadPageKey(platform::TextScreen& screen) {
  for (;;) {
    const std::string key = screen.InKey();
    if (key.empty()) {
      screen.WaitForInput(platform::kUntilInput);
      continue;
    }
    if (key == keys::kEnter || key == keys::kPageDown || key == " " || key == "n" || key == "N")
      return PageKey::kNext;
    if (key == keys::kPageUp || key == "b" || key == "B") return PageKey::kBack;
    if (key == keys::kEscape || key == "q" || key == "Q") return PageKey::kLeave;
    toolkit::ErrorTone(screen);
  }
}

// Remembers the orders seen to `length` bytes, unless more were seen before and are still there.
void Seen(Owner& owner, int64_t length) {
  if (length <= 0 || (owner.ordersSeen && owner.ordersSeen->length >= length)) return;
  platform::Result<malldata::TakenOrders> seen =
      malldata::TakeOrdersUpTo(owner.OrderFile(), length, LockWaitOf(owner));
  if (seen) owner.ordersSeen = *seen;
}

std::string Orders(int64_t count) {
  return std::to_string(count) + (count == 1 ? " order" : " orders");
}

}  // namespace

platform::Status OrderHistory(Owner& owner) {
  std::string note;
  for (;;) {
    PaintOrderMenu(owner.screen);
    if (!note.empty()) BottomRow(owner.screen, note, 14, 1);
    note.clear();
    const int choice = Menu(owner.screen, "8:55",
                            {"  View Orders", "  Delete Orders", "  Print Orders", "  Quit"});
    platform::Status done;
    if (choice == 1) done = ViewOrders(owner);
    if (choice == 2) {
      platform::Result<std::string> deleted = DeleteOrders(owner);
      if (!deleted) return deleted.failure();
      note = *deleted;
    }
    if (choice == 3) {
      done = PrintOrders(owner);
      if (done) done = ViewOrders(owner);
    }
    if (choice < 1 || choice > 3) return platform::Status::Ok();
    if (!done) return done;
  }
}

platform::Status ViewOrders(Owner& owner) {
  platform::TextScreen& screen = owner.screen;
  toolkit::Window(screen, 1, 1, 24, 80, {.fg = 0, .bg = 0});
  platform::Result<OrderPages> pages = OrderPages::Open(owner.OrderFile());
  if (!pages) return pages.failure();
  platform::Result<PagePlace> first = pages->First();
  if (!first) return first.failure();
  PageMemory memory(*first);
  PagePlace place = *first;
  int64_t index = 0;
  int64_t seenTo = 0;
  for (;;) {
    platform::Result<OrderPage> page = pages->PageAt(place);
    if (!page) return page.failure();
    ShowPage(screen, *page);
    if (page->lastOfOrder) seenTo = std::max(seenTo, page->next.offset);
    const PageKey key = ReadPageKey(screen);
    if (key == PageKey::kLeave || (key == PageKey::kNext && page->endOfFile)) break;
    if (key == PageKey::kNext) {
      place = page->next;
      memory.Reached(++index, place);
    } else if (index > 0) {
      platform::Result<PagePlace> before = memory.Find(*pages, --index);
      if (!before) return before.failure();
      place = *before;
    }
  }
  Seen(owner, seenTo);
  return platform::Status::Ok();
}

platform::Result<std::string> DeleteOrders(Owner& owner) {
  const platform::DosPath path = owner.OrderFile();
  const std::string name = platform::DosPath(path).Name();
  if (!platform::FindExisting(path)) return "There is no order file " + name + " to delete.";
  std::optional<malldata::TakenOrders> taking = owner.ordersSeen;
  owner.ordersSeen.reset();
  if (!taking) {
    platform::Result<malldata::TakenOrders> all = malldata::TakeOrders(path, LockWaitOf(owner));
    if (!all) return all.failure();
    platform::TextScreen& screen = owner.screen;
    screen.SetColor(15, 15);
    screen.ClearScreen();
    int answer = 0;
    toolkit::WARNING(screen, 4,
                     {"You have not viewed or printed these orders.",
                      "Delete all " + Orders(all->orders) + " of " + name + "?", " ",
                      "ARE YOU ABSOLUTELY SURE YOU WANT TO DO THIS?"},
                     "0", answer);
    if (answer != 1) return std::string("Nothing deleted.");
    taking = *all;
  }
  platform::Result<malldata::OrdersDeleted> deleted =
      malldata::DeleteTakenOrders(path, *taking, LockWaitOf(owner));
  if (!deleted) return deleted.failure();
  if (!deleted->stillThere) {
    return name + " has changed since you looked at it; nothing deleted. View it again.";
  }
  std::string said = Orders(deleted->deleted) + " deleted.";
  if (deleted->kept > 0) said += " " + Orders(deleted->kept) + " you have not seen stay.";
  return said;
}

platform::Status PrintOrders(Owner& owner) {
  const std::optional<std::string> file = platform::FindExisting(owner.OrderFile());
  if (!file) return platform::Status::Ok();  // the view that follows reports the missing file
  platform::Result<malldata::TakenOrders> printing =
      malldata::TakeOrders(owner.OrderFile(), LockWaitOf(owner));
  if (!printing) return printing.failure();
  platform::RunRequest request;
  request.argv = owner.settings.printCommand;
  request.argv.push_back(*file);
  owner.screen.Suspend();
  const int status = owner.processes.Run(request);
  owner.screen.Resume();
  if (status < 0) {
    return platform::Failure{platform::failure::kDeviceIoError,
                             "the print command " + request.argv[0] + " could not be started"};
  }
  if (status != 0) {
    return platform::Failure{
        platform::failure::kDeviceIoError,
        "the print command " + request.argv[0] + " ended with status " + std::to_string(status)};
  }
  Seen(owner, printing->length);
  return platform::Status::Ok();
}

}  // namespace ownerkit
