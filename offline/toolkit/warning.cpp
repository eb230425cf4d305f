#include "offline/toolkit/warning.h"

#include "offline/toolkit/query.h"

namespace toolkit {

void WARNING(platform::TextScreen& screen, int count, const std::vector<std::string>& lines,
             const std::string& position, int& answer) {
  QUERY(screen, count, lines, position, "W  A  R  N  I  N  G", "Cancel", "Cc", "Continue", "Cc", 1,
        answer);
}

}  // namespace toolkit
