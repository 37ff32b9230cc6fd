/*
 * Copies pages and bands deeply, names each band kind, turns object positions into absolute report
 * pixels, and looks up objects and views on a page. A page holds bands and other objects, and a
 * band holds views one level down. Each walk here visits a page object before the views of its
 * band. Copies own fresh clones instead of sharing objects with their source. Only PlaceObjects
 * sets abs_left and abs_top, for the page index it is given.
 */
#include "report/report_page.h"

#include <algorithm>
#include <cctype>

namespace kx::report {

// The clone of a view is taken as a View. parent_band is set afterwards, so each copied view
// belongs to the new band rather than the one it was copied from.
Band::Band(const Band& other) : ReportObject(other), type(other.type) {
  for (const auto& v : other.views) {
    auto copy = v->CloneObject();
    views.emplace_back(static_cast<View*>(copy.release()));
    views.back()->parent_band = this;
  }
}

// kOther, and any value not listed, falls through to the generic "TBand".
std::string Band::ClassName() const {
  switch (type) {
    case BandType::kReportTitle: return "TReportTitle";
    case BandType::kPageHeader: return "TPageHeader";
    case BandType::kMasterData: return "TMasterData";
    case BandType::kDetailData: return "TDetailData";
    case BandType::kPageFooter: return "TPageFooter";
    case BandType::kReportSummary: return "TReportSummary";
    case BandType::kOther: break;
  }
  return "TBand";
}

// Objects are cloned one by one because the page owns each object through a unique_ptr and cannot
// share them.
ReportPage::ReportPage(const ReportPage& other)
    : name(other.name),
      data_page(other.data_page),
      paper_width(other.paper_width),
      paper_height(other.paper_height),
      paper_size(other.paper_size),
      orientation(other.orientation),
      left_margin(other.left_margin),
      top_margin(other.top_margin),
      right_margin(other.right_margin),
      bottom_margin(other.bottom_margin),
      mirror_margins(other.mirror_margins),
      color(other.color),
      frame(other.frame),
      background_picture(other.background_picture) {
  objects.reserve(other.objects.size());
  for (const auto& o : other.objects) objects.push_back(o->CloneObject());
}

// A band's views take their positions from the band's absolute position, which is set just above
// in the same pass. Example: index 1 with mirrored margins and a right margin of 20 mm gives
// page_left = 20 * 3.77953 = 75.59. A band at left 5 then gets 80.59, and its view at left 2 gets
// 82.59.
void ReportPage::PlaceObjects(int index) {
  const double page_left = PositionLeft(index);
  const double page_top = PositionTop();
  for (auto& object : objects) {
    object->abs_left = page_left + object->left;
    object->abs_top = page_top + object->top;
    if (auto* band = dynamic_cast<Band*>(object.get())) {
      for (auto& view : band->views) {
        view->abs_left = object->abs_left + view->left;
        view->abs_top = object->abs_top + view->top;
      }
    }
  }
}

namespace {

// Lengths are compared first. Each byte goes through unsigned char because std::tolower is
// undefined for negative values other than EOF, and each byte is folded on its own.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// A band is tested before its own views, so when a band and one of its views share a name, the
// band is returned. No match gives nullptr.
ReportObject* ReportPage::FindObject(const std::string& wanted) {
  for (auto& object : objects) {
    if (SameIgnoringCase(object->name, wanted)) return object.get();
    if (auto* band = dynamic_cast<Band*>(object.get())) {
      for (auto& view : band->views) {
        if (SameIgnoringCase(view->name, wanted)) return view.get();
      }
    }
  }
  return nullptr;
}

// Bands themselves are not visited, only their views. A non-band object is visited only when
// IsView says it is a view, which the cast relies on.
void ReportPage::ForEachView(const std::function<void(View&)>& visit) {
  for (auto& object : objects) {
    if (auto* band = dynamic_cast<Band*>(object.get())) {
      for (auto& view : band->views) visit(*view);
    } else if (object->IsView()) {
      visit(static_cast<View&>(*object));
    }
  }
}

}  // namespace kx::report
