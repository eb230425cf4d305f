#include "door/mall/storemanager.h"

#include <array>

#include "door/mall/logo.h"
#include "door/mall/mallsession.h"
#include "door/mall/menubar.h"
#include "door/mall/sayline.h"
#include "door/mall/transfers.h"
#include "door/portico/boxit.h"
#include "door/portico/display.h"
#include "door/portico/lockwait.h"
#include "door/portico/portico.h"
#include "malldata/fields.h"
#include "malldata/netfiles.h"
#include "malldata/registry.h"
#include "platform/filelock.h"
#include "platform/text.h"

namespace mall {
namespace {

constexpr std::array<MenuItem, 9> kStoreManagerMenu{{
    {'1', "^1^} Download Orders for your Business}"},
    {'2', "^2^} Download Your .STR Store File}"},
    {'3', "^3^} Download Your .DPT Department File}"},
    {'4', "^4^} Upload New .STR Store File}"},
    {'5', "^5^} Upload New .DPT Department File}"},
    {'6', "^6^} Delete Your Business From Mall}"},
    {'7', "^7^} Delete Order for your Business}"},
    {'8', "^8^} Update Your Business}"},
    {'9', "^9^} Quit to Main Menu}"},
}};

void LoginBox(portico::Session& session, std::string_view prompt) {
  portico::ClearScreen(session, colour::kBlack);
  portico::DrawBox(session, 2, 2, 4, 80, 2, colour::kLightMagenta, colour::kBlack,
                   colour::kLightGrey, colour::kLightGrey, ' ', colour::kMagenta, "", 0, 0);
  portico::PutText(
      session, prompt,
      {.fg = colour::kRed, .bg = colour::kLightGrey, .row = 3, .col = 3, .markup = true});
}

void Refuse(portico::Session& session, std::string_view message) {
  portico::ClearScreen(session, colour::kBlack);
  SayLine(session, message, colour::kLightRed);
  portico::PressEnter(session);
}

void DrawStoreManagerMenu(portico::Session& session) {
  portico::ClearScreen(session, colour::kBlack);
  portico::DrawBox(session, 6, 35, 19, 75, 2, colour::kCyan, 0, colour::kDarkGrey, 0, 176, -1,
                   "Store Manager Menu", colour::kLightRed, colour::kRed);
  portico::DrawBox(session, 18, 30, 22, 60, 1, colour::kCyan, 0, colour::kDarkGrey, 0, ' ', -1, "",
                   0, 0);
  using portico::PutText;
  DrawKeyHints(session);
  const platform::DateTime now = session.clock().Now();
  PutText(session, "}Current Time:} " + platform::TimeText(now),
          {.fg = colour::kDarkGrey, .row = 19, .col = 3, .lineFeed = true, .markup = true});
  PutText(session, "}Current Date:} " + platform::DateText(now),
          {.fg = colour::kDarkGrey, .row = 20, .col = 3, .lineFeed = true, .markup = true});
  DrawLogo(session, colour::kLightMagenta);
}

void Download(portico::Session& session, const std::string& fileName) {
  portico::ClearScreen(session, colour::kBlack);
  if (!platform::FileExists(MallFile(session, fileName))) {
    SayLine(session, "No Such File.", colour::kLightRed);
    portico::PressEnter(session);
    return;
  }
  ProtocolMenu(session, TransferDirection::kDownload, fileName);
}

void Upload(portico::Session& session, const std::string& fileName) {
  portico::ClearScreen(session, colour::kBlack);
  UploadReplacing(session, fileName);
}

// A mall file another node or postrel kept locked past the lock limit: the caller is told, the
// sysop finds the holder in the log, and the menu goes on. Any other failure ends the session.
void OrBusy(portico::Session& session, const platform::Status& status) {
  if (status.ok()) return;
  if (status.failure().code != platform::failure::kDeviceTimeout)
    FailAt(session, status.failure(), position::kStoreManager);
  portico::LogFailure(session, status.failure().code, position::kStoreManager,
                      status.failure().detail);
  Refuse(session, "I'm Sorry but that file is busy on another node. Please try again later.");
}

// Received orders go under the file's lock: an order another node is appending is either in the
// file deleted or in the new one its writer starts afterwards, never lost in between.
void DeleteOrders(portico::Session& session, const std::string& code) {
  OrBusy(session, platform::DeleteLockedFile(MallFile(session, malldata::StoreOrderFileName(code)),
                                             portico::SessionLockWait(session)));
}

void DeleteStore(portico::Session& session, const std::string& code) {
  portico::ClearScreen(session, colour::kBlack);
  SayLine(session, "WARNING: YOU ARE ABOUT TO DELETE YOUR STORE FROM THE MALL. PROCEED [Y/n]: ",
          colour::kLightRed, LineEnd::kStay);
  AskField(session, 1);
  if (malldata::UpperCase(session.state.lastInput) == "N") return;
  OrFatal(session, platform::DeleteFile(MallFile(session, malldata::StoreFileName(code))),
          position::kStoreManager);
  OrFatal(session, platform::DeleteFile(MallFile(session, malldata::ProductFileName(code))),
          position::kStoreManager);
  DeleteOrders(session, code);
}

// Logs the wrong password, then waits the longer the more there were this call (2, 4, ...
// seconds); the last one allowed ends the call.
void WrongPassword(portico::Session& session, const std::string& code, StoreManagerLogins& logins) {
  const int wrong = ++logins.wrongPasswords;
  const int allowed = StoreManagerLogins::kWrongPasswordsPerCall;
  portico::LogFailure(session, platform::failure::kPermissionDenied, position::kStoreManagerLogin,
                      "wrong store manager password for " + malldata::UpperCase(code) + " (" +
                          std::to_string(wrong) + " of " + std::to_string(allowed) +
                          " this call), node " + std::to_string(session.caller.nodeNumber) +
                          ", caller " + platform::Trim(session.caller.fullName));
  if (wrong >= allowed) {
    portico::ClearScreen(session, colour::kBlack);
    SayLine(session, "WRONG PASSWORD. PLEASE CONSULT SYSOP", colour::kLightRed);
    SayLine(session, "Too many wrong passwords: this call ends here.", colour::kLightRed);
    portico::Delay(session, 3);
    portico::EndSession(session, 'Y');
  }
  portico::Delay(session, 2 << (wrong - 1));
}

}  // namespace

std::optional<std::string> storeManagerLogin(portico::Session& session,
                                             StoreManagerLogins& logins) {
  LoginBox(session, " Please Enter Your CODE: ");
  AskField(session, 8);
  const std::string code = session.state.lastInput;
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
  const bool matches =
      OrFatal(session,
              malldata::CheckStorePassword(MallFile(session, malldata::RegistryFileName(code)),
                                           session.state.lastInput,
                                           malldata::ScrambleKey(session.machine.settings)),
              position::kStoreManager);
  session.state.lastInput.clear();
  if (!matches) {
    WrongPassword(session, code, logins);
    Refuse(session, "WRONG PASSWORD. PLEASE CONSULT SYSOP");
    return std::nullopt;
  }
  return code;
}

void RunStoreManagerMenu(portico::Session& session, const std::string& code) {
  for (;;) {
    DrawStoreManagerMenu(session);
    switch (ChooseMenuItem(session, kStoreManagerMenu, 9)) {
      case 1:
        Download(session, malldata::StoreOrderFileName(code));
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
        DeleteStore(session, code);
        break;
      case 7:
        DeleteOrders(session, code);
        break;
      case 8:
        OrBusy(session, malldata::AppendUpdateLog(MallFile(session, malldata::kUpdateLogName), code,
                                                  portico::SessionLockWait(session)));
        break;
      default:
        return;
    }
  }
}

void StoreManagerMenu(portico::Session& session, StoreManagerLogins& logins) {
  if (std::optional<std::string> code = storeManagerLogin(session, logins))
    RunStoreManagerMenu(session, *code);
}

}  // namespace mall
