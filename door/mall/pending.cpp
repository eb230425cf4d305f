#include "door/mall/pending.h"

#include <string_view>

#include "door/portico/display.h"
#include "door/portico/portico.h"

namespace mall {
namespace {

void NotOpenYet(portico::Session& session, std::string_view what) {
  portico::ClearScreen(session, 0);
  portico::SayLine(session, std::string(what) + " is not available yet.", colour::kLightRed);
  portico::PressEnter(session);
}

}  // namespace

bool Checkout(portico::Session& session, MallSession&) {
  NotOpenYet(session, "Sending your order");
  return false;
}

void OfflineManagerDownload(portico::Session& session) {
  NotOpenYet(session, "The offline store manager download");
}

void StoreManagerMenu(portico::Session& session) { NotOpenYet(session, "The store manager menu"); }

}  // namespace mall
