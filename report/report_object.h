#pragma once
// Everything that lies on a report page: bands and the views they carry, and the
// view kinds the exporters tell apart.

#include <memory>
#include <string>
#include <vector>

#include "report/color.h"
#include "report/frame.h"
#include "report/report_font.h"

namespace kx::report {

class Band;

class ReportObject {
 public:
  virtual ~ReportObject() = default;
  virtual std::string ClassName() const = 0;
  virtual std::unique_ptr<ReportObject> CloneObject() const = 0;
  virtual bool IsView() const { return false; }

  std::string name;
  // Position relative to the parent (page printable area or band), report pixels.
  double left = 0, top = 0, width = 0, height = 0;
  // Absolute position from the paper's top-left corner, set while a page is exported or painted.
  double abs_left = 0, abs_top = 0;
  // The band this object lies on; null for objects placed straight on the page.
  const Band* parent_band = nullptr;
};

enum class BrushStyle { kSolid, kClear, kHorizontal, kVertical, kFDiagonal, kBDiagonal, kCross, kDiagCross };

inline bool IsSolidOrClear(BrushStyle b) { return b == BrushStyle::kSolid || b == BrushStyle::kClear; }

class View : public ReportObject {
 public:
  bool IsView() const override { return true; }

  bool printable = true;
  Color color = kClNone;  // fill
  BrushStyle brush_style = BrushStyle::kSolid;
  Frame frame;
  std::u16string url;
};

enum class HAlign { kLeft, kRight, kCenter, kBlock };
enum class VAlign { kTop, kBottom, kCenter };

// What a memo does with text wider than its box: wrap and clip it, or shrink it to fit.
enum class TextFit { kNone, kShrink };

struct Highlight {
  bool active = false;
  bool has_font = false;
  ReportFont font;
  Color color = kClNone;
};

// TMemoView and its relatives (TSysMemoView, TDMPMemoView) share this class; the name tells them apart.
class MemoView : public View {
 public:
  explicit MemoView(std::string class_name = "TMemoView") : class_name_(std::move(class_name)) {}
  std::string ClassName() const override { return class_name_; }
  std::unique_ptr<ReportObject> CloneObject() const override { return std::make_unique<MemoView>(*this); }

  std::u16string text;  // lines separated by line breaks
  ReportFont font;
  Highlight highlight;
  HAlign h_align = HAlign::kLeft;
  VAlign v_align = VAlign::kTop;
  double gap_x = 2, gap_y = 1;
  double char_spacing = 0, line_spacing = 2, paragraph_gap = 0;
  int rotation = 0;
  bool rtl_reading = false, word_wrap = true, word_break = false, clipped = true, wysiwyg = true;
  bool allow_html_tags = false, allow_expressions = true, underlines = false, parent_font = true;
  TextFit fit = TextFit::kNone;

 private:
  std::string class_name_;
};

class LineView : public View {
 public:
  explicit LineView(std::string class_name = "TLineView") : class_name_(std::move(class_name)) {}
  std::string ClassName() const override { return class_name_; }
  std::unique_ptr<ReportObject> CloneObject() const override { return std::make_unique<LineView>(*this); }

  bool arrow_start = false, arrow_end = false, arrow_solid = false;
  int arrow_length = 20, arrow_width = 5;

 private:
  std::string class_name_;
};

enum class ShapeKind { kRectangle, kRoundRectangle, kEllipse, kTriangle, kDiamond, kDiagonal1, kDiagonal2 };

class ShapeView : public View {
 public:
  std::string ClassName() const override { return "TShapeView"; }
  std::unique_ptr<ReportObject> CloneObject() const override { return std::make_unique<ShapeView>(*this); }

  ShapeKind shape = ShapeKind::kRectangle;
  int curve = 0;
};

class CheckBoxView : public View {
 public:
  std::string ClassName() const override { return "TCheckBoxView"; }
  std::unique_ptr<ReportObject> CloneObject() const override { return std::make_unique<CheckBoxView>(*this); }

  bool checked = true;
};

class PictureView : public View {
 public:
  PictureView() { color = kClWhite; }
  std::string ClassName() const override { return "TPictureView"; }
  std::unique_ptr<ReportObject> CloneObject() const override { return std::make_unique<PictureView>(*this); }

  // Encoded picture (JPEG, PNG or BMP). Shared so copies of a prepared page do not copy the bytes.
  std::shared_ptr<const std::string> picture;
  bool stretched = true, keep_aspect_ratio = true, center = false;
  bool high_quality = false, transparent = false;
  Color transparent_color = kClWhite;
};

enum class BarCodeSymbology { kCode128, kQr };

// How much of a QR symbol may be lost and still be read: about 7, 15, 25 and 30 %.
enum class QrErrorCorrection { kL, kM, kQ, kH };

class BarCodeView : public View {
 public:
  BarCodeView() { color = kClWhite; }
  std::string ClassName() const override { return "TBarCodeView"; }
  std::unique_ptr<ReportObject> CloneObject() const override { return std::make_unique<BarCodeView>(*this); }

  std::u16string text;
  BarCodeSymbology symbology = BarCodeSymbology::kCode128;
  // The rest is read by QR codes only.
  QrErrorCorrection error_correction = QrErrorCorrection::kM;
  int quiet_zone = 4;  // light modules on each side, part of the drawn square
  int version = 0;     // 1 to 40 fixes the symbol's size; 0 takes the smallest that holds the text
};

// Any other kind of view: drawn only through its painting routine.
class GenericView : public View {
 public:
  explicit GenericView(std::string class_name = "TView") : class_name_(std::move(class_name)) {}
  std::string ClassName() const override { return class_name_; }
  std::unique_ptr<ReportObject> CloneObject() const override { return std::make_unique<GenericView>(*this); }

 private:
  std::string class_name_;
};

enum class BandType { kReportTitle, kPageHeader, kMasterData, kDetailData, kPageFooter, kReportSummary, kOther };

class Band : public ReportObject {
 public:
  Band() = default;
  Band(const Band& other);
  Band& operator=(const Band&) = delete;
  std::string ClassName() const override;
  std::unique_ptr<ReportObject> CloneObject() const override { return std::make_unique<Band>(*this); }

  bool IsDataBand() const { return type == BandType::kMasterData || type == BandType::kDetailData; }

  BandType type = BandType::kOther;
  std::vector<std::unique_ptr<View>> views;
};

}  // namespace kx::report
