// The bar code view of a report file: Code 128 by default, QR codes with their
// level, quiet zone and version, and every wrong value named by its place.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "report/report_error.h"
#include "report/report_json.h"
#include "tests/support/case_name.h"

namespace kx::report {
namespace {

using ::testing::HasSubstr;

// Puts the bar code second on its page, after a memo, so every error points into
// /pages/0/objects/1. The members are appended after "text": "x" and must begin with a comma. An
// empty string leaves the bar code with only its text.
std::string OnePage(const std::string& bar_code_members) {
  return R"({"pages": [{"objects": [{"kind": "memo"}, {"kind": "bar_code", "text": "x")" + bar_code_members + "}]}]}";
}

// members is pasted into OnePage as is; the four fields after it are what the loaded view must
// hold afterwards.
struct GoodCase {
  const char* name;
  std::string members;
  BarCodeSymbology symbology;
  QrErrorCorrection level;
  int quiet_zone;
  int version;
};

class GoodBarCodeTest : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodBarCodeTest, IsRead) {
  const GoodCase& c = GetParam();
  const auto report = LoadReportJson(OnePage(c.members), "test.json", ".");
  // dynamic_cast yields null rather than throwing when the second object is not a BarCodeView, and
  // the ASSERT stops the test before that null is read. at() throws if the page or object is
  // absent.
  const auto* view = dynamic_cast<const BarCodeView*>(report->pages.at(0)->objects.at(1).get());
  ASSERT_NE(view, nullptr);
  // The text is read into UTF-16, hence the u"x" literal.
  EXPECT_EQ(view->text, u"x");
  EXPECT_EQ(view->symbology, c.symbology);
  EXPECT_EQ(view->error_correction, c.level);
  EXPECT_EQ(view->quiet_zone, c.quiet_zone);
  EXPECT_EQ(view->version, c.version);
}

constexpr auto kCode128 = BarCodeSymbology::kCode128;
constexpr auto kQr = BarCodeSymbology::kQr;
using L = QrErrorCorrection;

// Without a symbology the view is Code 128, yet the QR fields still hold level M, quiet zone 4 and
// version 0, though a Code 128 view may not set them. 8.0 passes as a quiet zone because it is
// whole, and versions 1 and 40 are both in range.
INSTANTIATE_TEST_SUITE_P(
    ReportJson, GoodBarCodeTest,
    ::testing::Values(
        GoodCase{"Default", "", kCode128, L::kM, 4, 0},
        GoodCase{"Code128Named", R"(, "symbology": "code128")", kCode128, L::kM, 4, 0},
        GoodCase{"QrDefaults", R"(, "symbology": "qr")", kQr, L::kM, 4, 0},
        GoodCase{"QrEverything", R"(, "symbology": "qr", "error_correction": "H", "quiet_zone": 0, "version": 40)", kQr,
                 L::kH, 0, 40},
        GoodCase{"QrLevelL", R"(, "symbology": "qr", "error_correction": "L", "version": 1)", kQr, L::kL, 4, 1},
        GoodCase{"QrLevelQWholeFloat", R"(, "symbology": "qr", "error_correction": "Q", "quiet_zone": 8.0)", kQr, L::kQ,
                 8, 0}),
    test::CaseName());

// The message is compared in full, so any change of wording, quoting or pointer prefix breaks
// these cases.
struct BadCase {
  const char* name;
  std::string members;
  std::string message;  // the whole message
};

class BadBarCodeTest : public ::testing::TestWithParam<BadCase> {};

// FAIL() returns from the test body, so a load that succeeds never reaches the catch. An exception
// of another type than ReportFileError escapes and fails the test as well.
TEST_P(BadBarCodeTest, NamesThePointer) {
  const BadCase& c = GetParam();
  try {
    LoadReportJson(OnePage(c.members), "test.json", ".");
    FAIL() << "accepted";
  } catch (const ReportFileError& e) {
    EXPECT_EQ(std::string(e.what()), c.message);
  }
}

// The prefix is the file name given to LoadReportJson plus the bar code's pointer.
const std::string kAt = "test.json: /pages/0/objects/1/";

// Symbology and level names must match in exact case. A wrong type is named by the JSON type
// found. QR properties are refused on Code 128 whether the symbology is written or left to its
// default, and even version 0 counts as set.
INSTANTIATE_TEST_SUITE_P(
    ReportJson, BadBarCodeTest,
    ::testing::Values(
        BadCase{"UnknownSymbology", R"(, "symbology": "qrcode")",
                kAt + "symbology: unknown symbology 'qrcode' (expected one of: code128, qr)"},
        BadCase{"SymbologyUpperCase", R"(, "symbology": "QR")",
                kAt + "symbology: unknown symbology 'QR' (expected one of: code128, qr)"},
        BadCase{"SymbologyNotAString", R"(, "symbology": 2)", kAt + "symbology: expected a string, found a number"},
        BadCase{"LevelLowerCase", R"(, "symbology": "qr", "error_correction": "m")",
                kAt + "error_correction: unknown error correction level 'm' (expected one of: L, M, Q, H)"},
        BadCase{"LevelAsNumber", R"(, "symbology": "qr", "error_correction": 1)",
                kAt + "error_correction: expected a string, found a number"},
        BadCase{"QuietZoneNegative", R"(, "symbology": "qr", "quiet_zone": -1)",
                kAt + "quiet_zone: must not be negative"},
        BadCase{"QuietZoneFraction", R"(, "symbology": "qr", "quiet_zone": 2.5)",
                kAt + "quiet_zone: expected a whole number, found 2.5"},
        BadCase{"QuietZoneAsString", R"(, "symbology": "qr", "quiet_zone": "4")",
                kAt + "quiet_zone: expected a whole number, found a string"},
        BadCase{"VersionTooLarge", R"(, "symbology": "qr", "version": 41)",
                kAt + "version: must be from 1 to 40, or 0 for the smallest that holds the text"},
        BadCase{"VersionNegative", R"(, "symbology": "qr", "version": -1)",
                kAt + "version: must be from 1 to 40, or 0 for the smallest that holds the text"},
        BadCase{"VersionAsBoolean", R"(, "symbology": "qr", "version": true)",
                kAt + "version: expected a whole number, found a boolean"},
        // QR properties on a Code 128 view, said or implied.
        BadCase{"LevelOnCode128", R"(, "error_correction": "H")",
                kAt + "error_correction: only a QR code has \"error_correction\" (the symbology is code128)"},
        BadCase{"QuietZoneOnCode128", R"(, "symbology": "code128", "quiet_zone": 4)",
                kAt + "quiet_zone: only a QR code has \"quiet_zone\" (the symbology is code128)"},
        BadCase{"VersionOnCode128", R"(, "version": 0)",
                kAt + "version: only a QR code has \"version\" (the symbology is code128)"},
        BadCase{"Typo", R"(, "symbology": "qr", "eror_correction": "H")",
                kAt + "eror_correction: unknown property of a bar_code view"}),
    test::CaseName());

}  // namespace
}  // namespace kx::report
