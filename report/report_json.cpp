/*
 * Reads a report from JSON text into a Report: the text is parsed, then a Loader walks it top-down
 * from the report through its pages, their objects and the bands' views, down to fonts, frames,
 * pictures, the outline and the anchors. Each JSON object is read through a JsonObjectReader at
 * its JSON pointer, and RejectUnknown closes each object once its keys have been read, so errors
 * name their place in the file. Sizes and positions are checked against the limits a PDF page sets
 * on its sides and on coordinates. Picture files are read relative to the report's folder, bounded
 * in size, shared when named more than once, and must start like a JPEG, PNG or BMP image.
 */
#include "report/report_json.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>

#include "platform/bounded_input.h"
#include "platform/message_text.h"
#include "platform/text_conversion.h"
#include "report/base64.h"
#include "report/color_names.h"
#include "report/json_object_reader.h"
#include "report/json_parse.h"
#include "report/qr_symbol.h"
#include "report/report_error.h"

namespace kx::report {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Nesting levels 0 to 64 are read; an outline with children at level 65 fails.
constexpr size_t kMaxOutlineDepth = 64;

// An absent key leaves out unchanged; the check runs only on a number that was read.
void ReadPositive(JsonObjectReader& r, std::string_view key, double& out) {
  if (r.ReadNumber(key, out) && out <= 0) r.Fail(key, "must be greater than 0");
}

void ReadNonNegative(JsonObjectReader& r, std::string_view key, double& out) {
  if (r.ReadNumber(key, out) && out < 0) r.Fail(key, "must not be negative");
}

// What a PDF page can hold, in points: reader limits on the page's sides, and on
// the coordinates drawn with.
constexpr double kPointsPerPixel = 0.75;
constexpr double kMinPageSidePoints = 3;
constexpr double kMaxPageSidePoints = 14400;
constexpr double kMaxCoordinatePoints = 32767;

double MmToPoints(double mm) { return mm * kPixelsPerMm * kPointsPerPixel; }

// Sides are given in millimetres but checked in points; the negated test also turns away NaN.
void ReadPaperSide(JsonObjectReader& r, std::string_view key, double& out) {
  double mm = 0;
  if (!r.ReadNumber(key, mm)) return;
  const double points = MmToPoints(mm);
  if (!(points >= kMinPageSidePoints && points <= kMaxPageSidePoints)) {
    r.Fail(key, "must be from 1.06 to 5080 mm (a page side of 3 to 14400 points)");
  }
  out = mm;
}

void ReadMargin(JsonObjectReader& r, std::string_view key, double& out) {
  double mm = 0;
  if (!r.ReadNumber(key, mm)) return;
  // A NaN margin passes the sign test but fails the upper bound, whose comparison is false for
  // NaN.
  if (mm < 0) r.Fail(key, "must not be negative");
  if (!(MmToPoints(mm) <= kMaxPageSidePoints)) r.Fail(key, "must not be more than 5080 mm (14400 points)");
  out = mm;
}

// Example: 43689 pixels are 32766.75 points and pass, while 43690 are 32767.5 and fail, which is
// the pixel bound the messages give.
bool WithinCoordinateRange(double pixels) { return std::abs(pixels * kPointsPerPixel) <= kMaxCoordinatePoints; }

// Where an outline item or an anchor leads: a page index and a position on that page.
void ReadTarget(JsonObjectReader& r, int& page, int& top) {
  // A page index below 0 is refused; top takes any whole number.
  if (r.ReadInt("page", page) && page < 0) r.Fail("page", "must not be negative");
  r.ReadInt("top", top);
}

// The face name becomes the document's base font name, a PDF name, which cannot
// hold a NUL; the font lookup would cut the name there. No face name holds a
// control character, so they are taken for the mistakes they are.
void CheckFontName(JsonObjectReader& r, std::u16string_view name) {
  // Positions are 1-based Unicode characters, and a low surrogate does not count, so for 'A', an
  // emoji stored as a surrogate pair, then U+0001, the message reads 'U+0001 at character 3'.
  std::size_t character = 0;  // Unicode characters: a surrogate pair is one
  for (const char16_t c : name) {
    if (!(c >= 0xDC00 && c <= 0xDFFF)) ++character;
    // All code units from U+0020 up are accepted except DEL and U+0080 to U+009F; everything below
    // U+0020 fails, NUL with its own wording.
    if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0)) continue;
    char code[8];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    r.Fail("name", std::string("a font name cannot hold ") + (c == 0 ? "a NUL character" : "a control character") +
                       " (" + code + " at character " + std::to_string(character) + ")");
  }
}

// Reports and pictures larger than this are no honest input.
constexpr std::size_t kMaxInputBytes = 256 * platform::kMiB;

// One Loader reads one report: source_ names the input in every message, base_folder_ anchors
// relative picture paths, and picture_files_ lives only as long as the load.
class Loader {
 public:
  Loader(std::string source, fs::path base_folder) : source_(std::move(source)), base_folder_(std::move(base_folder)) {}

  std::unique_ptr<Report> Load(const json& root);

 private:
  void ReadPreviewOptions(const json& value, const std::string& pointer, PreviewOptions& options);
  std::unique_ptr<ReportPage> ReadPage(const json& value, const std::string& pointer);
  std::unique_ptr<ReportObject> ReadObject(const json& value, const std::string& pointer, bool on_band);
  std::unique_ptr<Band> ReadBand(JsonObjectReader& r);
  void ReadPosition(JsonObjectReader& r, ReportObject& object);
  void ReadViewCommon(JsonObjectReader& r, View& view);
  void ReadMemo(JsonObjectReader& r, MemoView& memo);
  void ReadLine(JsonObjectReader& r, LineView& line);
  void ReadPictureView(JsonObjectReader& r, PictureView& picture);
  void ReadBarCode(JsonObjectReader& r, BarCodeView& bar_code);
  ReportFont ReadFont(const json& value, const std::string& pointer, ReportFont font);
  Highlight ReadHighlight(const json& value, const std::string& pointer);
  Frame ReadFrame(const json& value, const std::string& pointer);
  void ReadFrameLine(JsonObjectReader& r, std::string_view key, FrameLine& line);
  void ReadLineLook(JsonObjectReader& r, double& width, Color& color, FrameStyle& style);
  bool ReadColor(JsonObjectReader& r, std::string_view key, Color& out);
  std::shared_ptr<const std::string> ReadPicture(const json& value, const std::string& pointer);
  std::vector<OutlineItem> ReadOutline(const json& value, const std::string& pointer, size_t depth);
  void ReadAnchors(const json& value, const std::string& pointer, Anchors& anchors);

  // Calls read(element, its pointer) for each element; raises unless value is an array.
  template <typename F>
  void ForEachElement(const json& value, const std::string& pointer, F&& read) {
    RequireArray(value, source_, pointer);
    // Each element is read at its own child pointer, built from the array's pointer and the
    // element's index.
    for (size_t i = 0; i < value.size(); ++i) read(value.at(i), ChildPointer(pointer, i));
  }
  std::string StringElement(const json& item, const std::string& pointer);
  // The flags named by an array of strings, or'ed together.
  unsigned ReadFlagNames(const json& value, const std::string& pointer, const char* what,
                         std::initializer_list<std::pair<const char*, unsigned>> names);

  std::string source_;
  fs::path base_folder_;
  // Pictures used more than once are read once and shared.
  std::map<fs::path, std::shared_ptr<const std::string>> picture_files_;
};

// RejectUnknown runs after every key of a report has been read; pages keep the order of the array.
std::unique_ptr<Report> Loader::Load(const json& root) {
  auto report = std::make_unique<Report>();
  JsonObjectReader r(root, source_, "");
  r.ReadString("name", report->name);
  if (const auto* v = r.Take("preview_options"))
    ReadPreviewOptions(*v, r.PointerOf("preview_options"), report->preview_options);
  if (const auto* v = r.Take("pages")) {
    ForEachElement(*v, r.PointerOf("pages"),
                   [&](const json& item, const std::string& at) { report->pages.push_back(ReadPage(item, at)); });
  }
  if (const auto* v = r.Take("outline")) report->outline.items = ReadOutline(*v, r.PointerOf("outline"), 0);
  if (const auto* v = r.Take("anchors")) ReadAnchors(*v, r.PointerOf("anchors"), report->anchors);
  r.RejectUnknown("a report");
  return report;
}

void Loader::ReadPreviewOptions(const json& value, const std::string& pointer, PreviewOptions& options) {
  JsonObjectReader r(value, source_, pointer);
  r.ReadBool("modal", options.modal);
  r.ReadBool("maximized", options.maximized);
  r.ReadBool("outline_visible", options.outline_visible);
  // An absent zoom keeps the default of 1.
  ReadPositive(r, "zoom", options.zoom);
  r.RejectUnknown("the preview options");
}

std::unique_ptr<ReportPage> Loader::ReadPage(const json& value, const std::string& pointer) {
  JsonObjectReader r(value, source_, pointer);
  auto page = std::make_unique<ReportPage>();
  r.ReadString("name", page->name);
  // Data pages are loaded like any other page; PrepareReport leaves them out of the prepared
  // pages.
  r.ReadBool("data_page", page->data_page);
  ReadPaperSide(r, "paper_width", page->paper_width);
  ReadPaperSide(r, "paper_height", page->paper_height);
  r.ReadInt("paper_size", page->paper_size);
  r.ReadEnum<Orientation>("orientation", "orientation",
                          {{"portrait", Orientation::kPortrait}, {"landscape", Orientation::kLandscape}},
                          page->orientation);
  for (auto [key, field] : {std::pair<const char*, double*>{"left_margin", &page->left_margin},
                            {"top_margin", &page->top_margin},
                            {"right_margin", &page->right_margin},
                            {"bottom_margin", &page->bottom_margin}}) {
    ReadMargin(r, key, *field);
  }
  r.ReadBool("mirror_margins", page->mirror_margins);
  ReadColor(r, "color", page->color);
  if (const auto* v = r.Take("frame")) page->frame = ReadFrame(*v, r.PointerOf("frame"));
  if (const auto* v = r.Take("background_picture")) {
    page->background_picture = ReadPicture(*v, r.PointerOf("background_picture"));
  }
  if (const auto* v = r.Take("objects")) {
    ForEachElement(*v, r.PointerOf("objects"), [&](const json& item, const std::string& at) {
      // Objects directly on a page are read with on_band false, so bands are allowed only here.
      page->objects.push_back(ReadObject(item, at, false));
    });
  }
  r.RejectUnknown("a page");
  return page;
}

std::unique_ptr<ReportObject> Loader::ReadObject(const json& value, const std::string& pointer, bool on_band) {
  JsonObjectReader r(value, source_, pointer);
  std::string kind;
  // Without a kind nothing can be built, so this fails at the object's own pointer.
  if (!r.ReadString("kind", kind)) FailAt(source_, pointer, "the object has no kind");
  std::string class_name;
  const bool has_class = r.ReadString("class", class_name);
  // A class given as an empty string is refused; memo, line and view take a class name and have a
  // default, and every other kind refuses one.
  if (has_class && class_name.empty()) r.Fail("class", "the class name is empty");
  const auto class_not_allowed = [&] {
    if (has_class) r.Fail("class", "a " + kind + " object has a fixed class name");
  };

  std::unique_ptr<ReportObject> object;
  if (kind == "band") {
    if (on_band) r.Fail("kind", "a band cannot lie on a band");
    class_not_allowed();
    object = ReadBand(r);
  } else if (kind == "memo") {
    auto memo = std::make_unique<MemoView>(has_class ? class_name : "TMemoView");
    ReadMemo(r, *memo);
    object = std::move(memo);
  } else if (kind == "line") {
    auto line = std::make_unique<LineView>(has_class ? class_name : "TLineView");
    ReadLine(r, *line);
    object = std::move(line);
  } else if (kind == "shape") {
    class_not_allowed();
    auto shape = std::make_unique<ShapeView>();
    ReadViewCommon(r, *shape);
    r.ReadEnum<ShapeKind>("shape", "shape kind",
                          {{"rectangle", ShapeKind::kRectangle},
                           {"round_rectangle", ShapeKind::kRoundRectangle},
                           {"ellipse", ShapeKind::kEllipse},
                           {"triangle", ShapeKind::kTriangle},
                           {"diamond", ShapeKind::kDiamond},
                           {"diagonal1", ShapeKind::kDiagonal1},
                           {"diagonal2", ShapeKind::kDiagonal2}},
                          shape->shape);
    r.ReadInt("curve", shape->curve);
    object = std::move(shape);
  } else if (kind == "check_box") {
    class_not_allowed();
    auto check = std::make_unique<CheckBoxView>();
    ReadViewCommon(r, *check);
    r.ReadBool("checked", check->checked);
    object = std::move(check);
  } else if (kind == "picture") {
    class_not_allowed();
    auto picture = std::make_unique<PictureView>();
    ReadPictureView(r, *picture);
    object = std::move(picture);
  } else if (kind == "bar_code") {
    class_not_allowed();
    auto bar_code = std::make_unique<BarCodeView>();
    ReadBarCode(r, *bar_code);
    object = std::move(bar_code);
  } else if (kind == "view") {
    auto view = std::make_unique<GenericView>(has_class ? class_name : "TView");
    ReadViewCommon(r, *view);
    object = std::move(view);
  } else {
    r.Fail("kind", "unknown object kind '" + platform::CutForMessage(kind) +
                       "' (expected one of: band, memo, line, shape, check_box, picture, bar_code, view)");
  }
  // Leftover keys are reported under the kind, as 'a band' or, for example, 'a memo view'.
  r.RejectUnknown(kind == "band" ? "a band" : "a " + kind + " view");
  return object;
}

std::unique_ptr<Band> Loader::ReadBand(JsonObjectReader& r) {
  auto band = std::make_unique<Band>();
  r.ReadString("name", band->name);
  ReadPosition(r, *band);
  r.ReadEnum<BandType>("type", "band type",
                       {{"report_title", BandType::kReportTitle},
                        {"page_header", BandType::kPageHeader},
                        {"master_data", BandType::kMasterData},
                        {"detail_data", BandType::kDetailData},
                        {"page_footer", BandType::kPageFooter},
                        {"report_summary", BandType::kReportSummary},
                        {"other", BandType::kOther}},
                       band->type);
  if (const auto* v = r.Take("views")) {
    ForEachElement(*v, r.PointerOf("views"), [&](const json& item, const std::string& at) {
      // Views are read with on_band true, so ReadObject refuses a band here and the cast to View
      // rests on that; each view keeps a plain pointer to the band that owns it.
      auto* view = static_cast<View*>(ReadObject(item, at, true).release());  // bands were refused above
      view->parent_band = band.get();
      band->views.emplace_back(view);
    });
  }
  return band;
}

void Loader::ReadPosition(JsonObjectReader& r, ReportObject& object) {
  for (auto [key, field] : {std::pair<std::string, double*>{"left", &object.left},
                            {"top", &object.top},
                            {"width", &object.width},
                            {"height", &object.height}}) {
    // Each coordinate can come in pixels or, under the same key with "_mm", in millimetres, never
    // both; when neither is given the field keeps its value.
    const std::string mm_key = key + "_mm";
    if (r.Has(key) && r.Has(mm_key)) r.Fail(mm_key, "both " + key + " and " + mm_key + " are given");
    double mm = 0;
    const bool in_mm = r.ReadNumber(mm_key, mm);
    if (in_mm) {
      *field = mm * kPixelsPerMm;
    } else if (!r.ReadNumber(key, *field)) {
      continue;
    }
    // The range check uses the pixel value, so a millimetre value is judged after conversion.
    if (!WithinCoordinateRange(*field)) {
      r.Fail(in_mm ? mm_key : key, in_mm ? "must be within \u00B111559 mm (32767 points)"
                                         : "must be within \u00B143689 pixels (32767 points)");
    }
  }
  // Where the object ends counts as well.
  if (!WithinCoordinateRange(object.left + object.width)) {
    // Example: left 40000 and width 4000 pixels each pass alone, but the right edge at 44000
    // pixels is 33000 points and fails, blamed on width_mm when that key was given.
    r.Fail(r.Has("width_mm") ? "width_mm" : "width", "the right edge lies beyond 32767 points");
  }
  if (!WithinCoordinateRange(object.top + object.height)) {
    r.Fail(r.Has("height_mm") ? "height_mm" : "height", "the bottom edge lies beyond 32767 points");
  }
}

void Loader::ReadViewCommon(JsonObjectReader& r, View& view) {
  r.ReadString("name", view.name);
  ReadPosition(r, view);
  r.ReadBool("printable", view.printable);
  ReadColor(r, "color", view.color);
  r.ReadEnum<BrushStyle>("brush_style", "brush style",
                         {{"solid", BrushStyle::kSolid},
                          {"clear", BrushStyle::kClear},
                          {"horizontal", BrushStyle::kHorizontal},
                          {"vertical", BrushStyle::kVertical},
                          {"fdiagonal", BrushStyle::kFDiagonal},
                          {"bdiagonal", BrushStyle::kBDiagonal},
                          {"cross", BrushStyle::kCross},
                          {"diag_cross", BrushStyle::kDiagCross}},
                         view.brush_style);
  // A frame given here replaces the view's whole frame, starting from Frame's defaults.
  if (const auto* v = r.Take("frame")) view.frame = ReadFrame(*v, r.PointerOf("frame"));
  r.ReadText("url", view.url);
}

void Loader::ReadMemo(JsonObjectReader& r, MemoView& memo) {
  ReadViewCommon(r, memo);
  if (const auto* v = r.Take("text")) {
    const std::string pointer = r.PointerOf("text");
    // A string is read as text directly; an array of lines is joined as UTF-8 and then converted,
    // so ["a", "b"] gives "a\r\nb" and an empty array gives an empty text.
    if (v->is_string()) {
      r.ReadText("text", memo.text);
    } else if (v->is_array()) {
      // One string per line, joined with the designer's line break.
      std::string joined;
      bool first = true;
      ForEachElement(*v, pointer, [&](const json& line, const std::string& at) {
        if (!first) joined += "\r\n";
        first = false;
        joined += StringElement(line, at);
      });
      memo.text = platform::Utf8ToUtf16(joined);
    } else {
      // Any other JSON type fails, naming the type found.
      FailAt(source_, pointer, "expected a string or an array of lines, found " + JsonTypeName(*v));
    }
  }
  // The font is read over the memo's current font, so keys left out keep their values.
  if (const auto* v = r.Take("font")) memo.font = ReadFont(*v, r.PointerOf("font"), memo.font);
  if (const auto* v = r.Take("highlight")) memo.highlight = ReadHighlight(*v, r.PointerOf("highlight"));
  r.ReadEnum<HAlign>(
      "h_align", "horizontal alignment",
      {{"left", HAlign::kLeft}, {"right", HAlign::kRight}, {"center", HAlign::kCenter}, {"block", HAlign::kBlock}},
      memo.h_align);
  r.ReadEnum<VAlign>("v_align", "vertical alignment",
                     {{"top", VAlign::kTop}, {"bottom", VAlign::kBottom}, {"center", VAlign::kCenter}}, memo.v_align);
  r.ReadNumber("gap_x", memo.gap_x);
  r.ReadNumber("gap_y", memo.gap_y);
  r.ReadNumber("char_spacing", memo.char_spacing);
  r.ReadNumber("line_spacing", memo.line_spacing);
  r.ReadNumber("paragraph_gap", memo.paragraph_gap);
  r.ReadInt("rotation", memo.rotation);
  r.ReadBool("rtl_reading", memo.rtl_reading);
  r.ReadBool("word_wrap", memo.word_wrap);
  r.ReadBool("word_break", memo.word_break);
  r.ReadBool("clipped", memo.clipped);
  r.ReadBool("wysiwyg", memo.wysiwyg);
  r.ReadBool("allow_html_tags", memo.allow_html_tags);
  r.ReadBool("allow_expressions", memo.allow_expressions);
  r.ReadBool("underlines", memo.underlines);
  r.ReadBool("parent_font", memo.parent_font);
  r.ReadEnum<TextFit>("fit", "text fit", {{"none", TextFit::kNone}, {"shrink", TextFit::kShrink}}, memo.fit);
}

void Loader::ReadLine(JsonObjectReader& r, LineView& line) {
  ReadViewCommon(r, line);
  r.ReadBool("arrow_start", line.arrow_start);
  r.ReadBool("arrow_end", line.arrow_end);
  r.ReadBool("arrow_solid", line.arrow_solid);
  r.ReadInt("arrow_length", line.arrow_length);
  r.ReadInt("arrow_width", line.arrow_width);
}

void Loader::ReadPictureView(JsonObjectReader& r, PictureView& picture) {
  ReadViewCommon(r, picture);
  if (const auto* v = r.Take("picture")) picture.picture = ReadPicture(*v, r.PointerOf("picture"));
  r.ReadBool("stretched", picture.stretched);
  r.ReadBool("keep_aspect_ratio", picture.keep_aspect_ratio);
  r.ReadBool("center", picture.center);
  r.ReadBool("high_quality", picture.high_quality);
  r.ReadBool("transparent", picture.transparent);
  ReadColor(r, "transparent_color", picture.transparent_color);
}

void Loader::ReadBarCode(JsonObjectReader& r, BarCodeView& bar_code) {
  ReadViewCommon(r, bar_code);
  r.ReadText("text", bar_code.text);
  r.ReadEnum<BarCodeSymbology>("symbology", "symbology",
                               {{"code128", BarCodeSymbology::kCode128}, {"qr", BarCodeSymbology::kQr}},
                               bar_code.symbology);
  // The symbology is read first because it decides whether the QR keys may appear.
  if (bar_code.symbology != BarCodeSymbology::kQr) {
    // Left to be ignored, they would make a reader believe the view was a QR code.
    for (const char* key : {"error_correction", "quiet_zone", "version"}) {
      if (r.Has(key)) r.Fail(key, std::string("only a QR code has \"") + key + "\" (the symbology is code128)");
    }
    return;
  }
  r.ReadEnum<QrErrorCorrection>("error_correction", "error correction level",
                                {{"L", QrErrorCorrection::kL},
                                 {"M", QrErrorCorrection::kM},
                                 {"Q", QrErrorCorrection::kQ},
                                 {"H", QrErrorCorrection::kH}},
                                bar_code.error_correction);
  if (r.ReadInt("quiet_zone", bar_code.quiet_zone) && bar_code.quiet_zone < 0) {
    r.Fail("quiet_zone", "must not be negative");
  }
  // Version 0 asks for the smallest symbol that holds the text; kMaxQrVersion bounds it from
  // above.
  if (r.ReadInt("version", bar_code.version) && (bar_code.version < 0 || bar_code.version > kMaxQrVersion)) {
    r.Fail("version", "must be from 1 to 40, or 0 for the smallest that holds the text");
  }
}

// font arrives by value as the starting point, so callers pass their current or default font and
// get back a copy with the given keys applied.
ReportFont Loader::ReadFont(const json& value, const std::string& pointer, ReportFont font) {
  JsonObjectReader r(value, source_, pointer);
  if (r.ReadText("name", font.name)) CheckFontName(r, font.name);
  if (r.Has("height") && r.Has("size")) r.Fail("size", "both height and size are given");
  int size = 0;
  if (r.ReadInt("size", size)) {
    if (size <= 0) r.Fail("size", "must be greater than 0");
    // Example: size 10 gives -((10 * 192 + 72) / 144) = -(1992 / 144) = -13 pixels, the default
    // height.
    font.SetSize(size);
  }
  // height and size exclude each other, so only one of them writes the height; 0 is refused
  // because the sign carries the meaning.
  if (r.ReadInt("height", font.height) && font.height == 0) r.Fail("height", "must not be 0");
  if (const auto* v = r.Take("style")) {
    // A style array replaces the whole style, so ["bold", "italic"] gives kFsBold | kFsItalic and
    // an empty array clears it.
    font.style = ReadFlagNames(
        *v, r.PointerOf("style"), "font style",
        {{"bold", kFsBold}, {"italic", kFsItalic}, {"underline", kFsUnderline}, {"strikeout", kFsStrikeOut}});
  }
  ReadColor(r, "color", font.color);
  r.ReadInt("charset", font.charset);
  r.RejectUnknown("a font");
  return font;
}

Highlight Loader::ReadHighlight(const json& value, const std::string& pointer) {
  JsonObjectReader r(value, source_, pointer);
  Highlight highlight;
  r.ReadBool("active", highlight.active);
  if (const auto* v = r.Take("font")) {
    // has_font is set only when the key is present.
    highlight.has_font = true;
    highlight.font = ReadFont(*v, r.PointerOf("font"), highlight.font);
  }
  ReadColor(r, "color", highlight.color);
  r.RejectUnknown("a highlight");
  return highlight;
}

Frame Loader::ReadFrame(const json& value, const std::string& pointer) {
  JsonObjectReader r(value, source_, pointer);
  Frame frame;
  if (const auto* v = r.Take("typ")) {
    const std::string typ = r.PointerOf("typ");
    // Sides come as the plain string "all" or as an array of side names, so ["left", "top"] gives
    // kFtLeft | kFtTop; any other string is quoted back in the message.
    if (v->is_string() && v->get<std::string>() == "all") {
      frame.typ = kFtAll;
    } else if (v->is_array()) {
      frame.typ = ReadFlagNames(
          *v, typ, "frame side",
          {{"left", kFtLeft}, {"right", kFtRight}, {"top", kFtTop}, {"bottom", kFtBottom}, {"all", kFtAll}});
    } else {
      FailAt(source_, typ,
             "expected \"all\" or an array of sides, found " +
                 (v->is_string() ? "\"" + v->get<std::string>() + "\"" : JsonTypeName(*v)));
    }
  }
  double width = frame.width;
  Color color = frame.color;
  FrameStyle style = frame.style;
  ReadLineLook(r, width, color, style);
  // SetAll runs even when none of the three keys is given; the side lines are read afterwards, in
  // place, so a side object changes only the keys it names.
  frame.SetAll(width, color, style);
  r.ReadBool("drop_shadow", frame.drop_shadow);
  ReadNonNegative(r, "shadow_width", frame.shadow_width);
  ReadColor(r, "shadow_color", frame.shadow_color);
  ReadFrameLine(r, "left_line", frame.left_line);
  ReadFrameLine(r, "top_line", frame.top_line);
  ReadFrameLine(r, "right_line", frame.right_line);
  ReadFrameLine(r, "bottom_line", frame.bottom_line);
  r.RejectUnknown("a frame");
  return frame;
}

void Loader::ReadFrameLine(JsonObjectReader& parent, std::string_view key, FrameLine& line) {
  const auto* v = parent.Take(key);
  // An absent side leaves that line as it is.
  if (!v) return;
  // The side object gets its own reader at its own pointer, so its leftover keys are reported
  // there.
  JsonObjectReader r(*v, source_, parent.PointerOf(key));
  ReadLineLook(r, line.width, line.color, line.style);
  r.RejectUnknown("a frame line");
}

// Width, colour and style, of a whole frame or of one of its sides.
void Loader::ReadLineLook(JsonObjectReader& r, double& width, Color& color, FrameStyle& style) {
  ReadNonNegative(r, "width", width);
  ReadColor(r, "color", color);
  r.ReadEnum<FrameStyle>("style", "frame style",
                         {{"solid", FrameStyle::kSolid},
                          {"dash", FrameStyle::kDash},
                          {"dot", FrameStyle::kDot},
                          {"dash_dot", FrameStyle::kDashDot},
                          {"dash_dot_dot", FrameStyle::kDashDotDot},
                          {"double", FrameStyle::kDouble},
                          {"alt_dot", FrameStyle::kAltDot},
                          {"square", FrameStyle::kSquare}},
                         style);
}

std::string Loader::StringElement(const json& item, const std::string& pointer) {
  if (!item.is_string()) FailAt(source_, pointer, "expected a string, found " + JsonTypeName(item));
  return item.get<std::string>();
}

unsigned Loader::ReadFlagNames(const json& value, const std::string& pointer, const char* what,
                               std::initializer_list<std::pair<const char*, unsigned>> names) {
  unsigned flags = 0;
  ForEachElement(value, pointer, [&](const json& item, const std::string& at) {
    const std::string text = StringElement(item, at);
    // A repeated name just sets the same bit again; an empty array gives 0.
    for (const auto& [name, flag] : names) {
      if (text == name) {
        flags |= flag;
        return;
      }
    }
    // The message lists every accepted name, as in "unknown font style 'x' (expected one of: bold,
    // italic, underline, strikeout)".
    std::string choices;
    for (const auto& entry : names) choices += std::string(choices.empty() ? "" : ", ") + entry.first;
    FailAt(
        source_, at,
        "unknown " + std::string(what) + " '" + platform::CutForMessage(text) + "' (expected one of: " + choices + ")");
  });
  return flags;
}

// Returns -1 for anything but 0-9, a-f and A-F.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Loader::ReadColor(JsonObjectReader& r, std::string_view key, Color& out) {
  const auto* v = r.Take(key);
  if (!v) return false;
  // Numbers are the stored form: 0x00BBGGRR, negative for system colours; unsigned
  // values above 0x7FFFFFFF are taken as their 32-bit pattern.
  if (v->is_number()) {
    // Only integers count: -1 fits and is stored as the pattern 0xFFFFFFFF, and 4294967295 fits,
    // while 1.5, 4294967296 and anything below INT32_MIN fail.
    const bool in_range = v->is_number_unsigned()  ? v->get<std::uint64_t>() <= UINT32_MAX
                          : v->is_number_integer() ? v->get<std::int64_t>() >= INT32_MIN
                                                   : false;
    if (!in_range) r.Fail(key, "the colour " + v->dump() + " is not a whole 32-bit number");
    out = static_cast<Color>(v->is_number_unsigned() ? static_cast<std::uint32_t>(v->get<std::uint64_t>())
                                                     : static_cast<std::uint32_t>(v->get<std::int64_t>()));
    return true;
  }
  // Anything but a number or a string fails, naming the JSON type found.
  if (!v->is_string()) r.Fail(key, "expected a colour name, \"#RRGGBB\" or a number, found " + JsonTypeName(*v));
  const auto text = v->get<std::string>();
  if (!text.empty() && text[0] == '#') {
    std::uint32_t rgb = 0;
    // The text must be exactly seven characters; the loop stops at the first character that is not
    // a hex digit.
    bool ok = text.size() == 7;
    for (size_t i = 1; ok && i < text.size(); ++i) {
      const int d = HexDigit(text[i]);
      ok = d >= 0;
      rgb = rgb << 4 | static_cast<std::uint32_t>(d);
    }
    if (!ok) r.Fail(key, "the colour '" + platform::CutForMessage(text) + "' is not of the form #RRGGBB");
    // Report colours hold red in the low byte.
    out = static_cast<Color>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16));
    return true;
  }
  const auto named = ColorFromName(text);
  if (!named) r.Fail(key, "unknown colour name '" + platform::CutForMessage(text) + "'");
  out = *named;
  return true;
}

bool IsKnownPicture(const std::string& bytes) {
  // compare with a count beyond the size compares only what there is, so data shorter than a
  // signature never matches.
  const auto starts = [&](std::string_view magic) { return bytes.compare(0, magic.size(), magic) == 0; };
  // Only the leading bytes are checked; whether the rest decodes is left to whatever decodes it.
  return starts("\xFF\xD8\xFF") || starts("\x89PNG\r\n\x1A\n") || starts("BM");
}

std::shared_ptr<const std::string> Loader::ReadPicture(const json& value, const std::string& pointer) {
  JsonObjectReader r(value, source_, pointer);
  std::string file;
  std::string base64;
  const bool has_file = r.ReadString("file", file);
  const bool has_base64 = r.ReadString("base64", base64);
  r.RejectUnknown("a picture");
  // Exactly one of the two keys must be present; having both fails just like having neither.
  if (has_file == has_base64) FailAt(source_, pointer, "a picture needs either \"file\" or \"base64\"");

  std::shared_ptr<const std::string> bytes;
  if (has_file) {
    // Relative paths hang off the base folder, which LoadReportFile sets to the report file's
    // folder.
    const fs::path path = fs::path(file).is_absolute() ? fs::path(file) : base_folder_ / file;
    // The cache key is the lexically normal path, so "pics/../a.png" and "a.png" share one read,
    // while two paths that only the file system equates, such as through a link, are read twice.
    auto& cached = picture_files_[path.lexically_normal()];
    if (!cached) {
      const std::string shown = "'" + platform::CutForMessage(path.string()) + "'";
      try {
        // Files are read with the same 256 MiB bound as reports; a file that is too large and one
        // that cannot be read get different messages.
        cached = std::make_shared<const std::string>(platform::ReadBoundedFile(path.string(), kMaxInputBytes));
      } catch (const platform::InputError& e) {
        r.Fail("file", e.too_large() ? "the picture file " + shown + " is too large: " + e.reason()
                                     : "the picture file " + shown + " cannot be read: " + e.reason());
      }
    }
    bytes = cached;
  } else {
    auto decoded = DecodeBase64(base64);
    if (!decoded) r.Fail("base64", "the picture data is not valid base64");
    // Base64 data is decoded for each use and not shared.
    bytes = std::make_shared<const std::string>(std::move(*decoded));
  }
  // The signature test runs on every use, cached files included.
  if (!IsKnownPicture(*bytes)) {
    r.Fail(has_file ? "file" : "base64", "the picture is not a JPEG, PNG or BMP image");
  }
  return bytes;
}

std::vector<OutlineItem> Loader::ReadOutline(const json& value, const std::string& pointer, size_t depth) {
  // The array test comes before the depth test, so a wrong type is reported first.
  RequireArray(value, source_, pointer);
  if (depth > kMaxOutlineDepth) FailAt(source_, pointer, "the outline is nested too deeply");
  std::vector<OutlineItem> items;
  ForEachElement(value, pointer, [&](const json& element, const std::string& at) {
    JsonObjectReader r(element, source_, at);
    OutlineItem item;
    // text is required; page and top are optional.
    if (!r.ReadText("text", item.text)) FailAt(source_, r.pointer(), "the outline item has no text");
    ReadTarget(r, item.page, item.top);
    if (const auto* v = r.Take("children")) item.children = ReadOutline(*v, r.PointerOf("children"), depth + 1);
    r.RejectUnknown("an outline item");
    items.push_back(std::move(item));
  });
  return items;
}

void Loader::ReadAnchors(const json& value, const std::string& pointer, Anchors& anchors) {
  ForEachElement(value, pointer, [&](const json& element, const std::string& at) {
    JsonObjectReader r(element, source_, at);
    std::u16string name;
    Anchor anchor;
    if (!r.ReadText("name", name)) FailAt(source_, r.pointer(), "the anchor has no name");
    ReadTarget(r, anchor.page, anchor.top);
    r.RejectUnknown("an anchor");
    anchors.Add(name, anchor);
  });
}

}  // namespace

std::unique_ptr<Report> LoadReportJson(std::string_view text, const std::string& source_name,
                                       const std::string& base_folder) {
  // ParseReportJson and the Loader both get source_name, which names the input in their messages.
  const json root = ParseReportJson(text, source_name);
  return Loader(source_name, base_folder).Load(root);
}

std::unique_ptr<Report> LoadReportFile(const std::string& path) {
  std::string data;
  try {
    data = platform::ReadBoundedFile(path, kMaxInputBytes);
  } catch (const platform::InputError& e) {
    // Read failures get an empty JSON pointer, so the message is just "<path>: <problem>".
    throw ReportFileError(
        {path, ""},
        (e.too_large() ? "the report file is too large: " : "the report file cannot be read: ") + e.reason());
  }
  // A bare file name has an empty parent path, so relative pictures then resolve against the
  // current directory.
  auto report = LoadReportJson(data, path, fs::path(path).parent_path().string());
  // Only this loader records where the report came from; LoadReportJson leaves file_name empty.
  report->file_name = path;
  return report;
}

}  // namespace kx::report
