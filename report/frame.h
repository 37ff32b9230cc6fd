#pragma once
// Frames around views: which sides are drawn, and how each side looks.

#include <cstdint>

#include "report/color.h"

namespace kx::report {

enum class FrameStyle { kSolid, kDash, kDot, kDashDot, kDashDotDot, kDouble, kAltDot, kSquare };

// Bits of Frame::typ.
enum FrameSide : unsigned { kFtLeft = 1, kFtRight = 2, kFtTop = 4, kFtBottom = 8 };
inline constexpr unsigned kFtAll = kFtLeft | kFtRight | kFtTop | kFtBottom;

struct FrameLine {
  Color color = kClBlack;
  FrameStyle style = FrameStyle::kSolid;
  double width = 1;
};

struct Frame {
  unsigned typ = 0;
  double width = 1;
  Color color = kClBlack;
  FrameStyle style = FrameStyle::kSolid;
  bool drop_shadow = false;
  double shadow_width = 4;
  Color shadow_color = kClBlack;
  FrameLine left_line, top_line, right_line, bottom_line;

  // The four sides follow the frame's own width, colour and style unless set apart.
  void SetAll(double w, Color c, FrameStyle s) {
    width = w;
    color = c;
    style = s;
    left_line = top_line = right_line = bottom_line = FrameLine{c, s, w};
  }
};

}  // namespace kx::report
