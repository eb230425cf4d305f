#include "offline/ownerkit/orders.h"

#include "malldata/fields.h"
#include "malldata/numbers.h"
#include "malldata/orderform.h"
#include "offline/toolkit/lockwait.h"
#include "offline/toolkit/toolkit.h"
#include "platform/filelock.h"

namespace ownerkit {

namespace {

void PaintOrderMenu(platform::TextScreen& screen) {
  ManagerScreen(screen, 3, 22,
                {"  Welcome To Quillsoft's Offline", " Order Manager Manager.  Here you",
                 " will be able to View, delete and", " Orders.; "});
}

}  // namespace

platform::Status OrderHistory(Owner& owner) {
  for (;;) {
    PaintOrderMenu(owner.screen);
    const int choice = Menu(owner.screen, "8:55",
                            {"  View Orders", "  Delete Orders", "  Print Orders", "  Quit"});
    platform::Status done;
    if (choice == 2) done = DeleteOrders(owner);
    if (choice == 3) done = PrintOrders(owner);
    if (choice < 1 || choice > 3) return platform::Status::Ok();
    if (done) done = ViewOrders(owner);
    if (!done) return done;
  }
}

platform::Status ViewOrders(Owner& owner) {
  platform::TextScreen& screen = owner.screen;
  Window(screen, 1, 1, 24, 80, {0, 0, 0});
  screen.SetColor(3, 0);
  screen.Locate(1, 1);
  platform::Result<std::vector<std::string>> lines = malldata::ReadTextLines(owner.OrderFile());
  if (!lines) return lines.failure();
  int counter = 1;
  for (const std::string& line : *lines) {
    if (!line.empty() && line[0] == '\x01') {
      screen.ClearScreen();
      screen.Locate(24, 2);
      screen.Print("Order # " + malldata::numberText(counter++));
    }
    screen.Print(line);
  }
  screen.Print("Press Enter to Continue: ", false);
  toolkit::LineAnswer(screen);
  return platform::Status::Ok();
}

platform::Status DeleteOrders(Owner& owner, const std::function<void()>& whileLocked) {
  const platform::DosPath path = owner.OrderFile();
  if (!platform::FindExisting(path)) return platform::Status::Ok();  // nothing to delete
  platform::Result<platform::LockedFile> locked = platform::OpenLockedForWriting(
      path, malldata::kOrderFileMode,
      toolkit::ScreenLockWait(owner.screen, owner.settings.lockSeconds));
  if (!locked) return locked.failure();
  if (whileLocked) whileLocked();
  // The name goes while the lock is held: a writer waiting for it finds the name gone once it
  // has the lock, and starts a new file instead of writing into this one.
  return platform::DeleteFile(path);
}

platform::Status PrintOrders(Owner& owner) {
  const std::optional<std::string> file = platform::FindExisting(owner.OrderFile());
  if (!file) return platform::Status::Ok();  // the view that follows reports the missing file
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
  return platform::Status::Ok();
}

}  // namespace ownerkit
