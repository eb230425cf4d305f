// Line ends as the mall's text files take them: pieces of text turned into the same text with
// every line ended by CR LF, whatever ended it (CR LF, LF, a lone CR) and wherever the pieces cut.
#pragma once

#include <string>
#include <string_view>

namespace malldata {

class LineEnds {
 public:
  // The piece with CR LF line ends; a CR LF split between two pieces is counted once.
  std::string Next(std::string_view piece) {
    std::string out;
    out.reserve(piece.size() + piece.size() / 8);
    for (char c : piece) {
      if (afterCr_ && c == '\n') {
        afterCr_ = false;
        continue;
      }
      afterCr_ = c == '\r';
      if (c == '\r' || c == '\n') {
        out += "\r\n";
        inLine_ = false;
      } else {
        out += c;
        inLine_ = true;
      }
    }
    return out;
  }
  // The end of a last line that had none.
  std::string Finish() const { return inLine_ ? "\r\n" : ""; }

 private:
  bool afterCr_ = false;
  bool inLine_ = false;
};

}  // namespace malldata
