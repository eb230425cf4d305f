#include "door/mall/departments.h"

#include <array>
#include <string>

#include "door/mall/sayline.h"
#include "door/portico/display.h"
#include "door/portico/sessionstate.h"
#include "malldata/fields.h"
#include "malldata/store.h"
#include "platform/pccolours.h"
#include "platform/text.h"

namespace mall {

namespace colour = platform::colour;

void ChangeDepartment(portico::Session& session, MallSession& visit) {
  portico::ClearScreen(session, 0);
  SayLine(session, " Change Departments In Store", colour::kLightCyan);
  SayLine(session, " Current Department: " + malldata::TerminalSafe(visit.currentDepartment),
          colour::kLightRed);
  portico::NewLines(session, 1);
  SayLine(session, " The Following Departments Are Available:", colour::kLightCyan);
  portico::NewLines(session, 1);
  for (const std::string& slot : visit.store.departments)
    SayLine(session, malldata::TerminalSafe(platform::UpperCase(slot)), colour::kWhite);
  portico::NewLines(session, 1);
  SayLine(session, "Type the Name of the New Department to Enter: ", colour::kCyan, LineEnd::kStay);
  AskField(session, 30);
  const std::string& answer = session.state.lastInput;
  if (!answer.empty()) visit.currentDepartment = platform::UpperCase(answer);
}

}  // namespace mall
