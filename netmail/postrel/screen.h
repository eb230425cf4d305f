// postrel's lines on the local screen: each line in its colours, the title, the closing line.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pccolours.h"

namespace postrel {

struct ScreenLine {
  std::string text;
  int foreground = platform::colour::kCyan;
  int background = platform::colour::kBlack;
  bool blink = false;
};

// The count a long step shows on its lines as it goes: " (n of total)" once there are more than a
// few hundred files, nothing for fewer.
std::string CountShown(size_t n, size_t total);

class Screen {
 public:
  virtual ~Screen() = default;
  virtual void Clear() = 0;
  virtual void Line(const ScreenLine& line) = 0;
  // The usual cyan line.
  void Say(std::string_view text) { Line(ScreenLine{std::string(text)}); }
  // Light grey on black again, as the run leaves the screen.
  virtual void Restore() = 0;
};

// Lines on a terminal in ANSI colours, or as plain lines when `ansi` is off (output to a file).
class AnsiScreen : public Screen {
 public:
  AnsiScreen(std::FILE* out, bool ansi) : out_(out), ansi_(ansi) {}
  void Clear() override;
  void Line(const ScreenLine& line) override;
  void Restore() override;

 private:
  std::FILE* out_;
  bool ansi_;
};

// Keeps the lines for tests.
class RecordingScreen : public Screen {
 public:
  void Clear() override { ++clears; }
  void Line(const ScreenLine& line) override { lines.push_back(line); }
  void Restore() override { restored = true; }
  // The texts alone, one per line.
  std::vector<std::string> Texts() const;
  bool Contains(std::string_view text) const;

  std::vector<ScreenLine> lines;
  int clears = 0;
  bool restored = false;
};

}  // namespace postrel
