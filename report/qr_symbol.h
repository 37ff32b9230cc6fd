#pragma once
// QR symbols as a matrix of modules, and where one lies in a view's box. Both the
// PDF writer and the Qt painter draw from these, so they draw the same symbol.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_object.h"

namespace kx::report {

inline constexpr int kMaxQrVersion = 40;

// Size x size modules, row by row from the top.
struct QrSymbol {
  int version = 0;
  int size = 0;
  std::vector<std::uint8_t> modules;  // 1 for dark

  bool Dark(int row, int column) const {
    return modules[static_cast<std::size_t>(row) * static_cast<std::size_t>(size) + static_cast<std::size_t>(column)] !=
           0;
  }
};

// The text as UTF-8 in a symbol at `level`: of exactly `version` (1 to 40), or of
// the smallest that holds it (0). Digits and upper-case runs take the denser modes
// where that saves room; letters keep their case.
struct QrEncoding {
  QrSymbol symbol;      // empty (size 0) when there is a problem
  std::string problem;  // why the text cannot be a symbol, as the end of a sentence ("its text ...")
};
QrEncoding EncodeQr(std::u16string_view text, QrErrorCorrection level, int version);

// The symbol's dark modules, each row's neighbours joined into one run.
struct QrRun {
  int row = 0;
  int column = 0;
  int length = 0;
};
std::vector<QrRun> DarkRuns(const QrSymbol& symbol);

// The square a symbol takes in a box: its quiet zone included, as large as the
// box's smaller side allows, centred. In the box's units.
struct QrPlacement {
  double left = 0;  // the symbol's top-left corner, inside the quiet zone
  double top = 0;
  double module = 0;  // side of one module
};
QrPlacement PlaceQr(const QrSymbol& symbol, int quiet_zone, double left, double top, double width, double height);

// "L", "M", "Q" or "H".
const char* QrLevelName(QrErrorCorrection level);

}  // namespace kx::report
