#include "door/mall/mainmenu.h"

#include <array>
#include <optional>

#include "door/mall/cartkeeping.h"
#include "door/mall/menubar.h"
#include "door/mall/registration.h"
#include "door/mall/sayline.h"
#include "door/mall/storefront.h"
#include "door/mall/storemanager.h"
#include "door/mall/transfers.h"
#include "door/portico/boxit.h"
#include "door/portico/display.h"
#include "door/portico/graphics.h"
#include "door/portico/portico.h"
#include "door/portico/readinput.h"
#include "door/portico/screenfiles.h"
#include "door/portico/sessionstate.h"
#include "platform/localconsole.h"
#include "platform/pccolours.h"
#include "platform/text.h"

namespace mall {

namespace colour = platform::colour;

namespace {

constexpr std::array<MenuItem, 6> kMainMenu{{
    {.hotKey = 'I', .text = "^I^}nstructions}"},
    {.hotKey = 'D', .text = "^D^}isplay Mall Map}"},
    {.hotKey = 'B', .text = "^B^}rowse Mall Or Go Shopping!}"},
    {.hotKey = 'O', .text = "}d}^O^}wnload Offline Store Manager}"},
    {.hotKey = 'S', .text = "^S^}tore Manager Menu}"},
    {.hotKey = 'Q', .text = "^Q^}uit Back to BBS}"},
}};

void ShowScreenFile(portico::Session& session, std::string_view name) {
  if (session.state.ansiOn)
    portico::ShowAnsiFile(session, std::string(name) + ".ans");
  else
    portico::ShowTextFile(session, std::string(name) + ".asc", 0, 0);
}

void DrawMainMenu(portico::Session& session, int storeCount) {
  portico::ClearScreen(session, 0);
  ShowScreenFile(session, "menu");
  portico::DrawBox(session, {.top = 9, .left = 35, .bottom = 19, .right = 70},
                   {.frame = portico::BoxFrame::kDouble,
                    .frameFg = colour::kCyan,
                    .fillFg = colour::kDarkGrey,
                    .fillChar = 176,
                    .title = "Main Menu",
                    .titleFg = colour::kLightRed,
                    .titleBg = colour::kRed});
  portico::DrawBox(
      session, {.top = 18, .left = 30, .bottom = 22, .right = 60},
      {.frame = portico::BoxFrame::kSingle, .frameFg = colour::kCyan, .fillFg = colour::kDarkGrey});
  DrawMenuHints(session, storeCount);
}

void Help(portico::Session& session) {
  portico::ClearScreen(session, 0);
  portico::ShowTextFile(session, session.state.ansiOn ? "help.ans" : "help.asc", 1, 1);
}

}  // namespace

bool IsRegistrationTail(const std::vector<std::string>& arguments) {
  std::string tail;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) tail += ' ';
    tail += arguments[i];
  }
  size_t start = tail.find_first_not_of(' ');
  return start != std::string::npos && platform::UpperCase(tail.substr(start)) == "ADD";
}

int RunShopdoor(portico::Session& session, std::string* afterwords) {
  session.state.doorTitle = std::string(kDoorTitle);
  session.state.doorVersion = std::string(kDoorVersion);
  session.console().Clear();
  if (IsRegistrationTail(session.machine.arguments)) return RunRegistration(session, afterwords);
  bool settled = false;
  try {
    portico::StartSession(session);
    const std::vector<std::string> inherited = SettleNodeFiles(session);
    settled = true;
    StoreTable table = OpeningScreens(session, inherited);
    MainMenu(session, table);
  } catch (const portico::SessionEnded& ended) {
    if (settled) TidyNodeFiles(session);
    if (afterwords != nullptr && !session.lastWords.empty())
      *afterwords += session.lastWords + "\n";
    return ended.exitCode;
  }
}

StoreTable OpeningScreens(portico::Session& session, const std::vector<std::string>& notice) {
  portico::FlushInput(session, 3);
  portico::ClearScreen(session, 0);
  // Until the detection has asked the caller's terminal, its character set is not known: the
  // bullet (code page 437's 254, or a UTF-8 character) would be a wrong byte for one of them, so
  // its cell stays blank on both screens then.
  const bool charsetKnown = session.state.localMode || portico::CallersCharsetSetting(session) !=
                                                           portico::CharsetSetting::kAuto;
  SayLine(session, charsetKnown ? "\xFE" : " ", colour::kDarkGrey, LineEnd::kStay);
  SayLine(session, "Detecting Graphics..", colour::kCyan);
  portico::DetectGraphics(session);
  if (session.state.ansiOn) session.state.colorOn = true;

  portico::ClearScreen(session, 0);
  ShowScreenFile(session, "open");
  portico::Delay(session, 1);
  portico::ClearScreen(session, 0);

  SayLine(session, std::string(76, '='), colour::kDarkGrey);
  SayLine(session, "          Quillsoft's Storevia  Version .90  --  InterBBS Shopping Mall",
          colour::kLightMagenta);
  SayLine(session, std::string(76, '='), colour::kDarkGrey);
  portico::DrawBox(session, {.top = 6, .left = 15, .bottom = 10, .right = 65},
                   {.frame = portico::BoxFrame::kDouble,
                    .frameFg = colour::kDarkGrey,
                    .shadowBg = colour::kBlack});
  portico::PutText(session, "Storevia Version .90 InterBBS Shopping Center",
                   {.fg = colour::kWhite, .row = 8, .col = 18, .markup = true});
  // What an earlier call on this node left in the cart is the new caller's to see before it
  // can be sent.
  for (size_t i = 0; i < notice.size() && i < 10; ++i) {
    portico::PutText(session, notice[i],
                     {.fg = i == 0 ? colour::kLightRed : colour::kLightCyan,
                      .row = static_cast<int>(12 + i),
                      .col = 2});
  }
  portico::PressEnter(session);
  return ScanStores(session);
}

void MainMenu(portico::Session& session, StoreTable& table) {
  StoreManagerLogins logins;
  for (;;) {
    DrawMainMenu(session, table.count());
    switch (ChooseMenuItem(session, kMainMenu, 12)) {
      case 1:
        Help(session);
        break;
      case 2:
        MallMap(session, table);
        break;
      case 3:
        if (std::optional<int> entry = StoreBrowser(session, table))
          EnterStore(session, table, *entry, table.count());
        break;
      case 4:
        OfflineManagerDownload(session);
        break;
      case 5:
        StoreManagerMenu(session, logins);
        break;
      default:
        portico::ClearScreen(session, 0);
        portico::EndSession(session, 'Y');
    }
  }
}

}  // namespace mall
