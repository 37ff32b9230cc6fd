/*
 * Checks that report JSON text or a report file is read into the Report model, and that bad input
 * is refused with a ReportFileError whose message runs "file: pointer: problem". LoadReportJson
 * takes the text, a file name used in messages and a folder for picture paths; LoadReportFile
 * reads a file and resolves pictures beside it. The cases cover model defaults, every property,
 * outline nesting, depth limits, colour forms, millimetre units, base64 and picture files. Loaded
 * objects are inspected by casting each page object to its view type.
 */
#include "report/report_json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text_conversion.h"
#include "report/base64.h"
#include "report/color_names.h"
#include "report/report_error.h"
#include "tests/support/case_name.h"
#include "tests/support/test_support.h"

namespace kx::report {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

using test::TempDir;
using test::WriteFile;

// A report of one page holding the given objects (JSON text of an array's members).
std::string OnePage(const std::string& objects) {
  // The objects text is placed raw inside the array, so callers put the commas between objects
  // themselves.
  return R"({"pages": [{"objects": [)" + objects + "]}]}";
}

// Fixing the file name to "test.json" makes every message start with it. The default folder "." is
// why a missing picture shows up as './nowhere.jpg'.
std::unique_ptr<Report> Load(const std::string& json, const std::string& base_folder = ".") {
  return LoadReportJson(json, "test.json", base_folder);
}

template <typename T>
T& ObjectAs(Report& report, size_t page, size_t index) {
  // Throwing instead of returning null turns an object of the wrong kind into a failed test rather
  // than a null dereference.
  auto* object = dynamic_cast<T*>(report.pages.at(page)->objects.at(index).get());
  if (!object) throw std::runtime_error("object of another kind");
  return *object;
}

// fragment is matched as a substring, so a case may give just the middle or tail of its message.
struct BadInput {
  const char* name;
  std::string json;
  std::string fragment;  // expected part of the message after "test.json: "
};

std::vector<BadInput> BadInputs() {
  // The memo object is left open so each case appends members starting with a comma and closes the
  // brace itself.
  const std::string memo = R"({"kind": "memo", "name": "M")";
  // Numbers that overflow a double (1e400, -1e999) are reported as out of range with their text as
  // written, while 1e308 fits and reaches the paper range check. -1e999 is named at objects/1 even
  // though objects/0 has no kind. 4294967296 is one past the largest unsigned 32-bit value. Left
  // 40000 passes the position check, but 40000 + 5000 = 45000 points passes 32767, so that error
  // lands on width.
  return {
      {"not json", "{", "not valid JSON"},
      {"root not object", "[]", "expected an object, found an array"},
      {"unknown top-level property", R"({"nmae": "x"})", "/nmae: unknown property of a report"},
      {"pages not array", R"({"pages": {}})", "/pages: expected an array, found an object"},
      {"page not object", R"({"pages": [3]})", "/pages/0: expected an object, found a number"},
      {"font height of wrong type",
       R"({"pages": [{}, {"objects": [{"kind": "line"}, {"kind": "line"}, {"kind": "line"},
           {"kind": "memo", "font": {"height": "big"}}]}]})",
       "/pages/1/objects/3/font/height: expected a whole number, found a string"},
      {"unknown kind", OnePage(R"({"kind": "circle"})"),
       "/pages/0/objects/0/kind: unknown object kind 'circle' (expected one of: band, memo, line"},
      {"missing kind", OnePage(R"({"name": "x"})"), "/pages/0/objects/0: the object has no kind"},
      {"kind not a string", OnePage(R"({"kind": 4})"), "/pages/0/objects/0/kind: expected a string, found a number"},
      {"unknown colour name", OnePage(memo + R"(, "color": "clBlu"})"),
       "/pages/0/objects/0/color: unknown colour name 'clBlu'"},
      {"colour not #RRGGBB", OnePage(memo + R"(, "color": "#12345"})"), "'#12345' is not of the form #RRGGBB"},
      {"colour with bad hex digit", OnePage(memo + R"(, "color": "#12345G"})"), "is not of the form #RRGGBB"},
      {"colour as fraction", OnePage(memo + R"(, "color": 1.5})"), "the colour 1.5 is not a whole 32-bit number"},
      {"colour too large", OnePage(memo + R"(, "color": 4294967296})"), "is not a whole 32-bit number"},
      {"colour of wrong type", OnePage(memo + R"(, "color": true})"),
       "expected a colour name, \"#RRGGBB\" or a number, found a boolean"},
      {"font colour name", OnePage(memo + R"(, "font": {"color": "blue"}})"),
       "/pages/0/objects/0/font/color: unknown colour name 'blue'"},
      {"unknown memo property", OnePage(memo + R"(, "fnot": {}})"),
       "/pages/0/objects/0/fnot: unknown property of a memo view"},
      {"property of another kind", OnePage(memo + R"(, "shape": "ellipse"})"),
       "/pages/0/objects/0/shape: unknown property of a memo view"},
      {"unknown font property", OnePage(memo + R"(, "font": {"bold": true}})"),
       "/pages/0/objects/0/font/bold: unknown property of a font"},
      {"unknown font style", OnePage(memo + R"(, "font": {"style": ["bold", "heavy"]}})"),
       "/pages/0/objects/0/font/style/1: unknown font style 'heavy'"},
      {"font height and size", OnePage(memo + R"(, "font": {"height": -12, "size": 9}})"),
       "/font/size: both height and size are given"},
      {"font height zero", OnePage(memo + R"(, "font": {"height": 0}})"), "/font/height: must not be 0"},
      // The font name becomes a PDF name, which cannot hold a NUL.
      {"NUL in a font name", OnePage(memo + R"(, "font": {"name": "Ari\u0000al"}})"),
       "/pages/0/objects/0/font/name: a font name cannot hold a NUL character (U+0000 at character 4)"},
      {"NUL ending a font name", OnePage(memo + R"(, "font": {"name": "Arial\u0000"}})"),
       "/font/name: a font name cannot hold a NUL character (U+0000 at character 6)"},
      {"control character in a highlight font name",
       OnePage(memo + R"(, "highlight": {"font": {"name": "\ud83d\ude00A\u001b"}}})"),
       "/pages/0/objects/0/highlight/font/name: a font name cannot hold a control character (U+001B at character 3)"},
      {"C1 control in a font name", OnePage(memo + R"(, "font": {"name": "A\u0085"}})"),
       "/font/name: a font name cannot hold a control character (U+0085 at character 2)"},
      {"rotation not whole", OnePage(memo + R"(, "rotation": 1.5})"), "/rotation: expected a whole number, found 1.5"},
      {"integer out of range", OnePage(memo + R"(, "rotation": 3000000000})"), "/rotation: the number 3000000000 is out of range"},
      {"boolean of wrong type", OnePage(memo + R"(, "printable": "yes"})"),
       "/printable: expected true or false, found a string"},
      {"unknown alignment", OnePage(memo + R"(, "h_align": "middle"})"),
       "/h_align: unknown horizontal alignment 'middle' (expected one of: left, right, center, block)"},
      {"unknown text fit", OnePage(memo + R"(, "fit": "squeeze"})"),
       "/fit: unknown text fit 'squeeze' (expected one of: none, shrink)"},
      {"text line not a string", OnePage(memo + R"(, "text": ["a", 2]})"), "/text/1: expected a string, found a number"},
      {"text of wrong type", OnePage(memo + R"(, "text": 7})"), "/text: expected a string or an array of lines"},
      {"unknown brush style", OnePage(memo + R"(, "brush_style": "dotted"})"), "unknown brush style 'dotted'"},
      {"unknown frame side", OnePage(memo + R"(, "frame": {"typ": ["left", "middle"]}})"),
       "/pages/0/objects/0/frame/typ/1: unknown frame side 'middle'"},
      {"frame typ as one side", OnePage(memo + R"(, "frame": {"typ": "left"}})"),
       "/frame/typ: expected \"all\" or an array of sides, found \"left\""},
      {"unknown frame style", OnePage(memo + R"(, "frame": {"style": "dashed"}})"),
       "/frame/style: unknown frame style 'dashed'"},
      {"unknown frame line property", OnePage(memo + R"(, "frame": {"left_line": {"colour": "clRed"}}})"),
       "/frame/left_line/colour: unknown property of a frame line"},
      {"negative frame width", OnePage(memo + R"(, "frame": {"width": -1}})"), "/frame/width: must not be negative"},
      {"unknown shape kind", OnePage(R"({"kind": "shape", "shape": "star"})"),
       "/pages/0/objects/0/shape: unknown shape kind 'star'"},
      {"class on a shape", OnePage(R"({"kind": "shape", "class": "TFancy"})"), "/class: a shape object has a fixed class name"},
      {"empty class name", OnePage(R"({"kind": "view", "class": ""})"), "/class: the class name is empty"},
      {"both left and left_mm", OnePage(memo + R"(, "left": 3, "left_mm": 1})"), "/left_mm: both left and left_mm are given"},
      {"mm of wrong type", OnePage(memo + R"(, "width_mm": "10"})"), "/width_mm: expected a number, found a string"},
      {"band on a band",
       OnePage(R"({"kind": "band", "views": [{"kind": "memo"}, {"kind": "band"}]})"),
       "/pages/0/objects/0/views/1/kind: a band cannot lie on a band"},
      {"unknown band type", OnePage(R"({"kind": "band", "type": "group_header"})"), "/type: unknown band type 'group_header'"},
      {"views not array", OnePage(R"({"kind": "band", "views": {}})"), "/views: expected an array, found an object"},
      {"unknown band property", OnePage(R"({"kind": "band", "color": "clRed"})"), "/color: unknown property of a band"},
      {"missing picture file", OnePage(R"({"kind": "picture", "picture": {"file": "nowhere.jpg"}})"),
       "/pages/0/objects/0/picture/file: the picture file './nowhere.jpg' cannot be read"},
      {"picture without data", OnePage(R"({"kind": "picture", "picture": {}})"),
       "/pages/0/objects/0/picture: a picture needs either \"file\" or \"base64\""},
      {"picture with both", OnePage(R"({"kind": "picture", "picture": {"file": "a.jpg", "base64": "/9j/"}})"),
       "a picture needs either \"file\" or \"base64\""},
      {"picture bad base64", OnePage(R"({"kind": "picture", "picture": {"base64": "/9j*"}})"),
       "/picture/base64: the picture data is not valid base64"},
      {"picture not an image", OnePage(R"({"kind": "picture", "picture": {"base64": "aGVsbG8="}})"),
       "/picture/base64: the picture is not a JPEG, PNG or BMP image"},
      {"picture unknown property", OnePage(R"({"kind": "picture", "picture": {"path": "a.jpg"}})"),
       "/picture/path: unknown property of a picture"},
      {"page background missing file", R"({"pages": [{"background_picture": {"file": "bg.png"}}]})",
       "/pages/0/background_picture/file: the picture file './bg.png' cannot be read"},
      {"paper width zero", R"({"pages": [{"paper_width": 0}]})",
       "/pages/0/paper_width: must be from 1.06 to 5080 mm (a page side of 3 to 14400 points)"},
      {"paper width 1e308", R"({"pages": [{"paper_width": 1e308}]})", "/pages/0/paper_width: must be from 1.06"},
      {"paper height 1e-300", R"({"pages": [{"paper_height": 1e-300}]})", "/pages/0/paper_height: must be from 1.06"},
      {"paper width 1e400", R"({"pages": [{"paper_width": 1e400}]})",
       "/pages/0/paper_width: the number 1e400 is out of range"},
      {"number too large in an array", R"({"pages": [{}, {"objects": [{}, {"kind": "shape", "left": -1e999}]}]})",
       "/pages/1/objects/1/left: the number -1e999 is out of range"},
      {"huge margin", R"({"pages": [{"left_margin": 1e9}]})", "/pages/0/left_margin: must not be more than 5080 mm"},
      {"far position", R"({"pages": [{"objects": [{"kind": "shape", "top": -50000}]}]})",
       "/pages/0/objects/0/top: must be within"},
      {"far right edge", R"({"pages": [{"objects": [{"kind": "shape", "left": 40000, "width": 5000}]}]})",
       "/pages/0/objects/0/width: the right edge lies beyond 32767 points"},
      {"negative margin", R"({"pages": [{"top_margin": -1}]})", "/pages/0/top_margin: must not be negative"},
      {"unknown orientation", R"({"pages": [{"orientation": "sideways"}]})",
       "/pages/0/orientation: unknown orientation 'sideways' (expected one of: portrait, landscape)"},
      {"unknown page property", R"({"pages": [{"colour": "clRed"}]})", "/pages/0/colour: unknown property of a page"},
      {"preview option of wrong type", R"({"preview_options": {"outline_visible": 1}})",
       "/preview_options/outline_visible: expected true or false, found a number"},
      {"unknown preview option", R"({"preview_options": {"zoom_level": 2}})",
       "/preview_options/zoom_level: unknown property of the preview options"},
      {"outline item without text", R"({"outline": [{"text": "A", "children": [{"page": 0}]}]})",
       "/outline/0/children/0: the outline item has no text"},
      {"outline children not array", R"({"outline": [{"text": "A", "children": {}}]})",
       "/outline/0/children: expected an array, found an object"},
      {"negative outline page", R"({"outline": [{"text": "A", "page": -1}]})", "/outline/0/page: must not be negative"},
      {"anchor without name", R"({"anchors": [{"page": 0}]})", "/anchors/0: the anchor has no name"},
      {"unknown anchor property", R"({"anchors": [{"name": "a", "left": 3}]})",
       "/anchors/0/left: unknown property of an anchor"},
      {"pointer escapes", R"({"pages": [{"a/b~c": 1}]})", "/pages/0/a~1b~0c: unknown property of a page"},
  };
}

class MalformedInputTest : public ::testing::TestWithParam<BadInput> {};

// A case that loads is reported through ADD_FAILURE, and an exception of any other type escapes
// and fails the case.
TEST_P(MalformedInputTest, NamesFilePlaceAndProblem) {
  try {
    Load(GetParam().json);
    ADD_FAILURE() << "no error";
  } catch (const ReportFileError& e) {
    const std::string message = e.what();
    // The file name prefix is checked apart from the fragment, so a fragment may begin anywhere
    // after it.
    EXPECT_THAT(message, StartsWith("test.json: "));
    EXPECT_THAT(message, HasSubstr(GetParam().fragment));
  }
}

INSTANTIATE_TEST_SUITE_P(ReportJson, MalformedInputTest, ::testing::ValuesIn(BadInputs()), kx::test::CaseName());

// Page size and memo font are compared with default-constructed model objects, so those checks
// follow the model. The literal values fix the rest, such as a picture view's white colour and a
// line's arrow length of 20.
TEST(ReportJsonTest, EmptyObjectGivesTheModelDefaults) {
  auto report = Load(OnePage(R"({"kind": "memo"}, {"kind": "picture"}, {"kind": "line"})"));
  ASSERT_EQ(report->pages.size(), 1u);
  const ReportPage defaults;
  const ReportPage& page = *report->pages[0];
  EXPECT_EQ(page.paper_width, defaults.paper_width);
  EXPECT_EQ(page.paper_height, defaults.paper_height);
  EXPECT_EQ(page.color, kClNone);
  EXPECT_FALSE(page.data_page);
  EXPECT_FALSE(page.background_picture);

  const MemoView model_memo;
  const auto& memo = ObjectAs<MemoView>(*report, 0, 0);
  EXPECT_EQ(memo.ClassName(), "TMemoView");
  EXPECT_EQ(memo.font, model_memo.font);
  EXPECT_EQ(memo.gap_x, 2);
  EXPECT_EQ(memo.gap_y, 1);
  EXPECT_EQ(memo.line_spacing, 2);
  EXPECT_TRUE(memo.word_wrap);
  EXPECT_EQ(memo.fit, TextFit::kNone);
  EXPECT_TRUE(memo.allow_expressions);
  EXPECT_EQ(memo.color, kClNone);
  // An unset frame has no side bits, so typ is 0.
  EXPECT_EQ(memo.frame.typ, 0u);
  EXPECT_TRUE(memo.printable);

  EXPECT_EQ(ObjectAs<PictureView>(*report, 0, 1).color, kClWhite);
  EXPECT_TRUE(ObjectAs<PictureView>(*report, 0, 1).keep_aspect_ratio);
  EXPECT_EQ(ObjectAs<LineView>(*report, 0, 2).arrow_length, 20);
  // Preview options keep their defaults when the report has no preview_options member.
  EXPECT_FALSE(report->preview_options.outline_visible);
}

// One report sets every property the loader reads, so a value routed to the wrong field shows up
// in the checks below.
TEST(ReportJsonTest, ReadsEveryPropertyOfTheModel) {
  const std::string json = R"({
    "name": "Full",
    "preview_options": {"modal": false, "maximized": false, "outline_visible": true, "zoom": 1.5},
    "pages": [
      {"name": "Data", "data_page": true, "paper_width": 264.58, "paper_height": 264.58},
      {"name": "Page1", "paper_width": 279.4, "paper_height": 215.9, "paper_size": 1,
       "orientation": "landscape", "left_margin": 11, "top_margin": 12, "right_margin": 13,
       "bottom_margin": 14, "mirror_margins": true, "color": "clBtnFace",
       "frame": {"typ": "all", "width": 2, "color": "#102030", "style": "dot"},
       "objects": [
        {"kind": "memo", "class": "TSysMemoView", "name": "Memo", "left": 1.5, "top": 2.5,
         "width": 300, "height": 40, "printable": false, "color": "clWhite", "brush_style": "cross",
         "url": "https://example.com/a", "text": ["Grüße €", "", "[x]"],
         "font": {"name": "DejaVu Serif", "height": -24, "style": ["bold", "italic", "underline", "strikeout"],
                  "color": "clBlue", "charset": 0},
         "highlight": {"active": true, "font": {"size": 18, "style": ["bold"]}, "color": "clYellow"},
         "h_align": "block", "v_align": "center", "gap_x": 3, "gap_y": 4, "char_spacing": 0.5,
         "line_spacing": 6, "paragraph_gap": 7, "rotation": 90, "rtl_reading": true, "word_wrap": false,
         "word_break": true, "clipped": false, "wysiwyg": false, "allow_html_tags": true,
         "allow_expressions": false, "underlines": true, "parent_font": false, "fit": "shrink",
         "frame": {"typ": ["left", "bottom"], "width": 1.5, "color": "clRed", "style": "dash",
                   "drop_shadow": true, "shadow_width": 6, "shadow_color": "clGray",
                   "left_line": {"width": 3}, "top_line": {"color": 255},
                   "right_line": {"style": "double"}, "bottom_line": {"width": 0.5, "color": "clLime", "style": "square"}}},
        {"kind": "line", "class": "TDiagonalLineView", "left": 10, "top": 20, "width": 30, "height": 40,
         "arrow_start": true, "arrow_end": true, "arrow_solid": true, "arrow_length": 12, "arrow_width": 4},
        {"kind": "shape", "shape": "round_rectangle", "curve": 5, "brush_style": "diag_cross"},
        {"kind": "check_box", "checked": false},
        {"kind": "picture", "picture": {"base64": "/9j/4AAQ"}, "stretched": false, "keep_aspect_ratio": false,
         "center": true, "high_quality": true, "transparent": true, "transparent_color": -16777211},
        {"kind": "bar_code", "text": "12345670"},
        {"kind": "view", "class": "TRichView", "name": "Rich"},
        {"kind": "band", "name": "Data1", "type": "master_data", "left": 0, "top": 100, "width": 700, "height": 50,
         "views": [{"kind": "memo", "name": "OnBand", "left": 5}]}
       ]}
    ],
    "outline": [{"text": "One", "page": 0, "top": 10,
                 "children": [{"text": "One.A", "page": 0, "top": 50}, {"text": "One.B", "page": 1, "top": 0}]},
                {"text": "Two", "page": 1, "top": 20}],
    "anchors": [{"name": "start", "page": 0, "top": 30}, {"name": "end", "page": 1, "top": 90}]
  })";
  auto report = Load(json);
  EXPECT_EQ(report->name, "Full");
  EXPECT_FALSE(report->preview_options.modal);
  EXPECT_FALSE(report->preview_options.maximized);
  EXPECT_TRUE(report->preview_options.outline_visible);
  // 1.5 is exact in binary, so comparing the double with == is sound.
  EXPECT_EQ(report->preview_options.zoom, 1.5);

  ASSERT_EQ(report->pages.size(), 2u);
  EXPECT_TRUE(report->pages[0]->data_page);
  const ReportPage& page = *report->pages[1];
  EXPECT_EQ(page.name, "Page1");
  // The paper sizes are compared with ==, so the parsed double must be stored unchanged.
  EXPECT_EQ(page.paper_width, 279.4);
  EXPECT_EQ(page.paper_height, 215.9);
  EXPECT_EQ(page.paper_size, 1);
  EXPECT_EQ(page.orientation, Orientation::kLandscape);
  EXPECT_EQ(page.left_margin, 11);
  EXPECT_EQ(page.top_margin, 12);
  EXPECT_EQ(page.right_margin, 13);
  EXPECT_EQ(page.bottom_margin, 14);
  EXPECT_TRUE(page.mirror_margins);
  EXPECT_EQ(page.color, kClBtnFace);
  EXPECT_EQ(page.frame.typ, kFtAll);
  EXPECT_EQ(page.frame.color, 0x302010);  // #RRGGBB becomes 0x00BBGGRR
  EXPECT_EQ(page.frame.style, FrameStyle::kDot);
  // Objects keep their order from the file, which the indices 0 to 7 below rely on.
  ASSERT_EQ(page.objects.size(), 8u);

  const auto& memo = ObjectAs<MemoView>(*report, 1, 0);
  EXPECT_EQ(memo.ClassName(), "TSysMemoView");
  EXPECT_EQ(memo.name, "Memo");
  EXPECT_EQ(memo.left, 1.5);
  EXPECT_EQ(memo.top, 2.5);
  EXPECT_EQ(memo.width, 300);
  EXPECT_EQ(memo.height, 40);
  EXPECT_FALSE(memo.printable);
  EXPECT_EQ(memo.color, kClWhite);
  EXPECT_EQ(memo.brush_style, BrushStyle::kCross);
  EXPECT_EQ(memo.url, u"https://example.com/a");
  // Lines of a text array are joined with CR LF, so the empty middle line yields two separators in
  // a row. Non-ASCII text must survive the UTF-8 to UTF-16 step.
  EXPECT_EQ(memo.text, u"Grüße €\r\n\r\n[x]");
  EXPECT_EQ(memo.font.name, u"DejaVu Serif");
  EXPECT_EQ(memo.font.height, -24);
  // Each style name sets one bit of a single unsigned value.
  EXPECT_EQ(memo.font.style, unsigned{kFsBold | kFsItalic | kFsUnderline | kFsStrikeOut});
  EXPECT_EQ(memo.font.color, kClBlue);
  EXPECT_EQ(memo.font.charset, 0);
  EXPECT_TRUE(memo.highlight.active);
  // has_font records that the highlight gave its own font; its size 18 must come out as the same
  // height as the main font's -24.
  EXPECT_TRUE(memo.highlight.has_font);
  EXPECT_EQ(memo.highlight.font.height, -24);  // 18 points
  EXPECT_EQ(memo.highlight.font.style, unsigned{kFsBold});
  EXPECT_EQ(memo.highlight.color, kClYellow);
  EXPECT_EQ(memo.h_align, HAlign::kBlock);
  EXPECT_EQ(memo.v_align, VAlign::kCenter);
  EXPECT_EQ(memo.gap_x, 3);
  EXPECT_EQ(memo.gap_y, 4);
  EXPECT_EQ(memo.char_spacing, 0.5);
  EXPECT_EQ(memo.line_spacing, 6);
  EXPECT_EQ(memo.paragraph_gap, 7);
  EXPECT_EQ(memo.rotation, 90);
  EXPECT_TRUE(memo.rtl_reading);
  EXPECT_FALSE(memo.word_wrap);
  EXPECT_TRUE(memo.word_break);
  EXPECT_FALSE(memo.clipped);
  EXPECT_FALSE(memo.wysiwyg);
  EXPECT_TRUE(memo.allow_html_tags);
  EXPECT_FALSE(memo.allow_expressions);
  EXPECT_TRUE(memo.underlines);
  EXPECT_FALSE(memo.parent_font);
  EXPECT_EQ(memo.fit, TextFit::kShrink);

  const Frame& f = memo.frame;
  EXPECT_EQ(f.typ, unsigned{kFtLeft | kFtBottom});
  EXPECT_EQ(f.width, 1.5);
  EXPECT_EQ(f.color, kClRed);
  EXPECT_EQ(f.style, FrameStyle::kDash);
  EXPECT_TRUE(f.drop_shadow);
  EXPECT_EQ(f.shadow_width, 6);
  // clGray is 0x808080, which reads the same in RGB and BGR order.
  EXPECT_EQ(f.shadow_color, 0x808080);
  // Each side follows the frame except where set apart.
  EXPECT_EQ(f.left_line.width, 3);
  // The left line sets only its width, so its colour and style are the frame's.
  EXPECT_EQ(f.left_line.color, kClRed);
  EXPECT_EQ(f.left_line.style, FrameStyle::kDash);
  EXPECT_EQ(f.top_line.width, 1.5);
  // A plain number such as 255 is stored as the colour value unchanged.
  EXPECT_EQ(f.top_line.color, 255);
  EXPECT_EQ(f.top_line.style, FrameStyle::kDash);
  EXPECT_EQ(f.right_line.width, 1.5);
  EXPECT_EQ(f.right_line.color, kClRed);
  EXPECT_EQ(f.right_line.style, FrameStyle::kDouble);
  EXPECT_EQ(f.bottom_line.width, 0.5);
  // clLime is 0x00FF00, the same in either byte order.
  EXPECT_EQ(f.bottom_line.color, 0x00FF00);
  EXPECT_EQ(f.bottom_line.style, FrameStyle::kSquare);

  const auto& line = ObjectAs<LineView>(*report, 1, 1);
  EXPECT_EQ(line.ClassName(), "TDiagonalLineView");
  EXPECT_EQ(line.width, 30);
  EXPECT_EQ(line.height, 40);
  EXPECT_TRUE(line.arrow_start);
  EXPECT_TRUE(line.arrow_end);
  EXPECT_TRUE(line.arrow_solid);
  EXPECT_EQ(line.arrow_length, 12);
  EXPECT_EQ(line.arrow_width, 4);

  const auto& shape = ObjectAs<ShapeView>(*report, 1, 2);
  EXPECT_EQ(shape.shape, ShapeKind::kRoundRectangle);
  EXPECT_EQ(shape.curve, 5);
  EXPECT_EQ(shape.brush_style, BrushStyle::kDiagCross);

  EXPECT_FALSE(ObjectAs<CheckBoxView>(*report, 1, 3).checked);

  const auto& picture = ObjectAs<PictureView>(*report, 1, 4);
  ASSERT_TRUE(picture.picture);
  // The length 6 must be given: the decoded bytes hold a 0x00, and a std::string built from a char
  // pointer alone would stop there.
  EXPECT_EQ(*picture.picture, std::string("\xFF\xD8\xFF\xE0\x00\x10", 6));
  EXPECT_FALSE(picture.stretched);
  EXPECT_FALSE(picture.keep_aspect_ratio);
  EXPECT_TRUE(picture.center);
  EXPECT_TRUE(picture.high_quality);
  EXPECT_TRUE(picture.transparent);
  // A negative number is also read as a colour; -16777211 must equal kClWindow.
  EXPECT_EQ(picture.transparent_color, kClWindow);

  const auto& bar_code = ObjectAs<BarCodeView>(*report, 1, 5);
  EXPECT_EQ(bar_code.ClassName(), "TBarCodeView");
  EXPECT_EQ(bar_code.text, u"12345670");

  // A "view" object keeps the class name it is given and still counts as a view.
  EXPECT_EQ(page.objects[6]->ClassName(), "TRichView");
  EXPECT_TRUE(page.objects[6]->IsView());

  const auto& band = ObjectAs<Band>(*report, 1, 7);
  EXPECT_EQ(band.type, BandType::kMasterData);
  // A band's class name follows from its type, so master_data gives TMasterData.
  EXPECT_EQ(band.ClassName(), "TMasterData");
  EXPECT_EQ(band.top, 100);
  ASSERT_EQ(band.views.size(), 1u);
  EXPECT_EQ(band.views[0]->name, "OnBand");
  // Views loaded onto a band point back to it through parent_band.
  EXPECT_EQ(band.views[0]->parent_band, &band);
  // "OnBand" is found under "onband", so names are looked up without regard to case, and views on
  // bands are searched too.
  EXPECT_EQ(report->FindObject("onband"), band.views[0].get());

  const auto start = report->anchors.FindAnchor(u"start");
  ASSERT_TRUE(start);
  EXPECT_EQ(start->page, 0);
  EXPECT_EQ(start->top, 30);
  ASSERT_TRUE(report->anchors.FindAnchor(u"end"));
  EXPECT_EQ(report->anchors.FindAnchor(u"end")->top, 90);
  // An unknown anchor name gives an empty result, not an error.
  EXPECT_FALSE(report->anchors.FindAnchor(u"middle"));

  // Preparing drops the data page and keeps the views of bands tied to their copies.
  ASSERT_TRUE(report->PrepareReport());
  // Two pages were loaded; with the data page dropped, one prepared page remains.
  ASSERT_EQ(report->prepared_pages().size(), 1u);
}

// The outline is walked through a cursor. LevelRoot goes to the top level, LevelDown(i) enters the
// children of item i, and Count and GetItem refer only to the current level.
TEST(ReportJsonTest, OutlineTreeKeepsOrderAndNesting) {
  auto report = Load(R"({"outline": [
      {"text": "Chapter 1", "page": 0, "top": 10, "children": [
        {"text": "Section 1.1", "page": 0, "top": 200, "children": [{"text": "Deep", "page": 1, "top": 5}]},
        {"text": "Section 1.2", "page": 1, "top": 0}]},
      {"text": "Chapter 2", "page": 2, "top": 40}]})");
  Outline& outline = report->outline;
  // The walk starts from the root so the counts below do not depend on where the loader left the
  // cursor.
  outline.LevelRoot();
  ASSERT_EQ(outline.Count(), 2);
  EXPECT_EQ(outline.GetItem(0).text, u"Chapter 1");
  EXPECT_EQ(outline.GetItem(1).text, u"Chapter 2");
  EXPECT_EQ(outline.GetItem(1).page, 2);
  EXPECT_EQ(outline.GetItem(1).top, 40);
  outline.LevelDown(0);
  ASSERT_EQ(outline.Count(), 2);
  EXPECT_EQ(outline.GetItem(0).text, u"Section 1.1");
  EXPECT_EQ(outline.GetItem(0).top, 200);
  EXPECT_EQ(outline.GetItem(1).page, 1);
  // A second LevelDown(0) enters Section 1.1, whose single child is the third level.
  outline.LevelDown(0);
  ASSERT_EQ(outline.Count(), 1);
  EXPECT_EQ(outline.GetItem(0).text, u"Deep");
  EXPECT_TRUE(outline.GetItem(0).children.empty());
}

// A hundred nested outline items are refused while three levels load, so the depth limit lies
// between 3 and 100.
TEST(ReportJsonTest, TooDeepOutlineIsRefused) {
  std::string json = R"({"outline": )";
  const int depth = 100;
  // Each opening fragment leaves an array and an object open; the closing loop shuts both for each
  // level, and the last brace closes the root.
  for (int i = 0; i < depth; ++i) json += R"([{"text": "x", "children": )";
  json += "[]";
  for (int i = 0; i < depth; ++i) json += "}]";
  json += "}";
  EXPECT_THROW(Load(json), ReportFileError);
}

// 200000 nested arrays as the report name must end in the ordinary type error for /name. Stack
// exhaustion would end the test process instead of failing the test.
TEST(ReportJsonTest, DeeplyNestedValuesDoNotExhaustTheStack) {
  const size_t depth = 200000;
  const std::string json = R"({"name": )" + std::string(depth, '[') + std::string(depth, ']') + "}";
  try {
    Load(json);
    ADD_FAILURE() << "no error";
  } catch (const ReportFileError& e) {
    EXPECT_EQ(std::string(e.what()), "test.json: /name: expected a string, found an array");
  }
}

// Names in other scripts and with PDF's delimiters are names all the same: the
// writer converts and escapes them.
TEST(ReportJsonTest, FontNamesBeyondAsciiAreKept) {
  // Each name goes from UTF-16 to UTF-8 inside the JSON and must come back unchanged as UTF-16.
  // One name is in another script; the other is full of brackets, slashes and a hash.
  for (const std::u16string& name : {std::u16string(u"\u5FAE\u8F6F\u96C5\u9ED1"), std::u16string(u"A (B) #1 / [x]")}) {
    const auto report = Load(OnePage(R"({"kind": "memo", "font": {"name": ")" +
                                     platform::Utf16ToUtf8(name) + R"("}})"));
    EXPECT_EQ(ObjectAs<MemoView>(*report, 0, 0).font.name, name);
  }
}

// Each _mm member is multiplied by 3.77953. It may be mixed with plain members on the same object,
// as the memo's top and height show.
TEST(ReportJsonTest, MillimetrePositionsUseTheDesignerFactor) {
  auto report = Load(OnePage(
      R"({"kind": "picture", "left_mm": 2.53, "top_mm": 2.76, "width_mm": 793.75, "height_mm": 190.0},
         {"kind": "memo", "left_mm": 50.26, "top": 260.78757, "width_mm": 159, "height": 37.7953})"));
  const auto& picture = ObjectAs<PictureView>(*report, 0, 0);
  EXPECT_DOUBLE_EQ(picture.left, 2.53 * 3.77953);
  EXPECT_DOUBLE_EQ(picture.top, 2.76 * 3.77953);
  // 793.75 × 3.77953 = 3000.0019, so the tolerance covers the rounding.
  EXPECT_NEAR(picture.width, 3000.0, 0.01);
  // 190 × 3.77953 = 718.1107.
  EXPECT_NEAR(picture.height, 718.11, 0.01);
  const auto& memo = ObjectAs<MemoView>(*report, 0, 1);
  // 50.26 × 3.77953 = 189.959.
  EXPECT_NEAR(memo.left, 189.96, 0.01);
  // A plain top is taken as given, with no conversion.
  EXPECT_DOUBLE_EQ(memo.top, 260.78757);
  // 159 × 3.77953 = 600.94527.
  EXPECT_NEAR(memo.width, 600.945, 0.001);
  EXPECT_DOUBLE_EQ(memo.height, 37.7953);
}

struct ColourCase {
  const char* name;
  std::string text;
  Color expected;
};

class ColourFormTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourFormTest, IsRead) {
  // The colour is read on a page; the cases below vary only the JSON text of that value.
  auto report = Load(R"({"pages": [{"color": )" + GetParam().text + "}]}");
  EXPECT_EQ(report->pages[0]->color, GetParam().expected);
}

// #RRGGBB is stored as 0x00BBGGRR, so #123456 becomes 0x563412 and #FF0000 equals kClRed. A number
// keeps its 32-bit value: 16711680 is 0xFF0000 and equals kClBlue. -16777201 and 4278190095 are
// the same bits, since 4294967296 − 16777201 = 4278190095.
INSTANTIATE_TEST_SUITE_P(
    ReportJson, ColourFormTest,
    ::testing::Values(ColourCase{"None", R"("clNone")", kClNone}, ColourCase{"AnyCase", R"("clblue")", kClBlue},
                      ColourCase{"White", R"("clWhite")", kClWhite},
                      ColourCase{"SystemColour", R"("clBtnFace")", kClBtnFace},
                      ColourCase{"Navy", R"("clNavy")", kClNavy}, ColourCase{"Hex", R"("#FF0000")", kClRed},
                      ColourCase{"LowerCaseHex", R"("#0000ff")", kClBlue},
                      ColourCase{"HexIsRgbNotBgr", R"("#123456")", 0x563412},
                      ColourCase{"Number", "16711680", kClBlue},
                      ColourCase{"NegativeSystemColour", "-16777201", kClBtnFace},
                      ColourCase{"UnsignedSystemColour", "4278190095", kClBtnFace},
                      ColourCase{"Zero", "0", kClBlack}),
    kx::test::CaseName());

// Names match in any case but need the "cl" prefix; an unknown name gives an empty result rather
// than throwing.
TEST(ReportJsonTest, ColourNamesIgnoreCaseButNeedTheirPrefix) {
  EXPECT_EQ(ColorFromName("CLRED"), kClRed);
  EXPECT_FALSE(ColorFromName("red"));
}

// Empty input decodes to an empty string, padding may be left off ("TWE" reads as "TWE="), and
// whitespace and line breaks are skipped. A lone leftover character, anything after padding, a
// third padding character, or a character outside the alphabet such as "-" gives an empty result.
// "+/+/" checks the alphabet's two symbols.
TEST(ReportJsonTest, Base64Decoding) {
  EXPECT_EQ(DecodeBase64(""), std::string());
  EXPECT_EQ(DecodeBase64("TWFu"), "Man");
  EXPECT_EQ(DecodeBase64("TWE="), "Ma");
  EXPECT_EQ(DecodeBase64("TWE"), "Ma");
  EXPECT_EQ(DecodeBase64("TQ=="), "M");
  EXPECT_EQ(DecodeBase64("TW\nFu\r\n TWE="), "ManMa");
  EXPECT_EQ(DecodeBase64("+/+/"), std::string("\xFB\xFF\xBF", 3));
  EXPECT_FALSE(DecodeBase64("T"));
  EXPECT_FALSE(DecodeBase64("TQ=x"));
  EXPECT_FALSE(DecodeBase64("TQ==="));
  EXPECT_FALSE(DecodeBase64("TWFu-"));
}

// Relative picture paths resolve against the folder of the report file, including a path that
// climbs out with .. and back in.
TEST(ReportJsonTest, PictureFilesAreRelativeToTheReportFile) {
  TempDir dir;
  const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + "rest of a picture";
  const std::string bmp = "BM and some bytes";
  // The images folder is created first so photo.png can be written into it.
  std::filesystem::create_directories(dir.path() / "images");
  WriteFile(dir / "images/photo.png", png);
  WriteFile(dir / "back.bmp", bmp);
  WriteFile(dir / "report.json", R"({"pages": [{"background_picture": {"file": "back.bmp"}, "objects": [
      {"kind": "picture", "picture": {"file": "images/photo.png"}},
      {"kind": "picture", "picture": {"file": "images/../images/photo.png"}}]}]})");

  const std::string path = (dir / "report.json").string();
  auto report = LoadReportFile(path);
  // file_name holds the path exactly as it was passed.
  EXPECT_EQ(report->file_name, path);
  const auto& page = *report->pages.at(0);
  ASSERT_TRUE(page.background_picture);
  EXPECT_EQ(*page.background_picture, bmp);
  const auto& first = ObjectAs<PictureView>(*report, 0, 0);
  const auto& second = ObjectAs<PictureView>(*report, 0, 1);
  ASSERT_TRUE(first.picture);
  EXPECT_EQ(*first.picture, png);
  EXPECT_EQ(first.picture, second.picture);  // one file, read once
}

// Both kinds of file error name the report file first, and the system's reason ends the message. A
// missing picture is shown joined to the report's folder, not with the "./" seen through Load.
TEST(ReportJsonTest, FileErrorsNameTheFile) {
  TempDir dir;
  const std::string missing = (dir / "missing.json").string();
  try {
    LoadReportFile(missing);
    ADD_FAILURE() << "no error";
  } catch (const ReportFileError& e) {
    EXPECT_EQ(std::string(e.what()), missing + ": the report file cannot be read: No such file or directory");
  }
  WriteFile(dir / "bad.json", R"({"pages": [{"objects": [{"kind": "picture", "picture": {"file": "gone.jpg"}}]}]})");
  const std::string bad = (dir / "bad.json").string();
  try {
    LoadReportFile(bad);
    ADD_FAILURE() << "no error";
  } catch (const ReportFileError& e) {
    EXPECT_EQ(std::string(e.what()), bad + ": /pages/0/objects/0/picture/file: the picture file '" +
                                         (dir / "gone.jpg").string() + "' cannot be read: No such file or directory");
  }
}

TEST(ReportJsonTest, SampleFixturesLoad) {
  auto report = LoadReportFile(test::Fixture("report/vector_sample.json").string());
  ASSERT_EQ(report->pages.size(), 1u);
  // Each comparison is a bool that adds 0 or 1, and dynamic_cast also matches subclasses of each
  // view type.
  int shapes = 0, lines = 0, checks = 0;
  for (const auto& object : report->pages[0]->objects) {
    shapes += dynamic_cast<ShapeView*>(object.get()) != nullptr;
    lines += dynamic_cast<LineView*>(object.get()) != nullptr;
    checks += dynamic_cast<CheckBoxView*>(object.get()) != nullptr;
  }
  // The shape count is exact, while lines and check boxes need only a minimum, and the page colour
  // must be set.
  EXPECT_EQ(shapes, 7);
  EXPECT_GE(lines, 4);
  EXPECT_GE(checks, 2);
  EXPECT_NE(report->pages[0]->color, kClNone);
}

}  // namespace
}  // namespace kx::report
