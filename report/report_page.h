#pragma once
// A report page: paper, margins and the objects on it. The same type serves as the
// design page and as a prepared page, whose object positions are final.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "report/color.h"
#include "report/frame.h"
#include "report/report_object.h"

namespace kx::report {

// Report pixels per millimetre, as the designer converts paper sizes and margins.
inline constexpr double kPixelsPerMm = 3.77953;

enum class Orientation { kPortrait, kLandscape };

class ReportPage {
 public:
  ReportPage() = default;
  ReportPage(const ReportPage& other);
  ReportPage& operator=(const ReportPage&) = delete;

  std::string name;
  // The designer's page for data components (TDataPage): never prepared or printed.
  bool data_page = false;
  // Paper in millimetres, orientation already applied (landscape pages are wider than high).
  double paper_width = 210, paper_height = 297;
  int paper_size = 9;
  Orientation orientation = Orientation::kPortrait;
  double left_margin = 10, top_margin = 10, right_margin = 10, bottom_margin = 10;
  bool mirror_margins = false;
  Color color = kClNone;
  Frame frame;
  std::shared_ptr<const std::string> background_picture;

  // Objects in drawing order: views straight on the page and bands with their views.
  std::vector<std::unique_ptr<ReportObject>> objects;

  // Size in report pixels.
  double Width() const { return paper_width * kPixelsPerMm; }
  double Height() const { return paper_height * kPixelsPerMm; }

  // The page's own position for a page index: its margins in report pixels; mirrored
  // margins swap left and right on odd indexes.
  double PositionLeft(int index) const {
    return ((mirror_margins && index % 2 == 1) ? right_margin : left_margin) * kPixelsPerMm;
  }
  double PositionTop() const { return top_margin * kPixelsPerMm; }

  // Gives every object its absolute position for the given page index.
  void PlaceObjects(int index);

  // First object, at any depth, whose name matches without regard to letter case.
  ReportObject* FindObject(const std::string& name);

  // Every view, straight on the page or on a band, in drawing order.
  void ForEachView(const std::function<void(View&)>& visit);
};

}  // namespace kx::report
