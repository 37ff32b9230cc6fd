// Errors about input carry where they lie (the input and the place in it) beside their
// message, the same way in every layer: a report file and its JSON pointer, a names file
// and its line, a signing identity file.
#include <gtest/gtest.h>

#include <ctime>
#include <stdexcept>
#include <string>

#include "app/certificate_pdf/names_file.h"
#include "app/page_list.h"
#include "app/pdf_export_options.h"
#include "pdf/signing/signing_error.h"
#include "pdf/signing/signing_identity.h"
#include "platform/error_place.h"
#include "report/report_error.h"
#include "report/report_json.h"
#include "tests/support/test_support.h"

namespace {

using kx::platform::ErrorPlace;
using kx::platform::PlaceOf;

// The place the call's exception carries; fails the test when it throws none or one without a place.
template <typename Call>
ErrorPlace PlaceThrownBy(Call call, std::string* message) {
  // Any std::exception is caught and its message kept. Other exception types escape, and an empty
  // place is returned on failure so the caller's own checks still run.
  try {
    call();
  } catch (const std::exception& e) {
    *message = e.what();
    if (const ErrorPlace* place = PlaceOf(e)) return *place;
    ADD_FAILURE() << "no place in: " << e.what();
    return {};
  }
  ADD_FAILURE() << "nothing thrown";
  return {};
}

TEST(ErrorPlaceTest, AReportFileErrorNamesTheFileAndTheJsonPointer) {
  std::string message;
  const ErrorPlace place = PlaceThrownBy(
      [] {
        // The string under "left" is refused, and the place points down to that very key.
        kx::report::LoadReportJson(R"({"pages": [{"objects": [{"kind": "memo", "left": "wide"}]}]})", "card.json",
                                   ".");
      },
      &message);
  EXPECT_EQ(place.input, "card.json");
  EXPECT_EQ(place.where, "/pages/0/objects/0/left");
  // rfind at position 0 equal to 0 means the message starts with the file name and then the
  // pointer.
  EXPECT_EQ(message.rfind("card.json: /pages/0/objects/0/left: ", 0), 0u) << message;

  // Text that is not JSON at all is a fault of the whole input, so its place has no pointer.
  const ErrorPlace whole = PlaceThrownBy([] { kx::report::LoadReportJson("{not json", "broken.json", "."); }, &message);
  EXPECT_EQ(whole.input, "broken.json");
  EXPECT_EQ(whole.where, "");
  EXPECT_EQ(message.rfind("broken.json: not valid JSON: ", 0), 0u) << message;
}

TEST(ErrorPlaceTest, ANamesFileErrorNamesTheFileAndTheLine) {
  std::string message;
  const ErrorPlace place =
      PlaceThrownBy([] { kx::app::SplitNamesFile(std::string("Ada\nGr\0ce\n", 10), "names.txt"); }, &message);
  EXPECT_EQ(place.input, "names.txt");
  EXPECT_EQ(place.where, "line 2");
  EXPECT_NE(message.find("line 2"), std::string::npos) << message;
}

TEST(ErrorPlaceTest, ASigningErrorNamesTheIdentityFile) {
  // A JPEG given as the identity file is refused as a whole, so the place names only the file.
  const std::string jpeg = kx::test::Fixture("../../docs/examples/background.jpg").string();
  std::string message;
  const ErrorPlace place =
      PlaceThrownBy([&] { kx::pdf::signing::SigningIdentity::Load(jpeg, "", std::time(nullptr)); }, &message);
  EXPECT_EQ(place.input, jpeg);
  EXPECT_EQ(place.where, "");
  EXPECT_NE(message.find("is not a PKCS#12 file"), std::string::npos) << message;
}

TEST(ErrorPlaceTest, APageListErrorNamesTheListAndTheItem) {
  std::string message;
  // The empty second item of "1,,3" is the one named.
  ErrorPlace place = PlaceThrownBy([] { kx::app::CheckPageList("1,,3", 5); }, &message);
  EXPECT_EQ(place.input, "1,,3");
  EXPECT_EQ(place.where, "item 2");
  // 7-9 lies beyond a 5-page document; the list as a whole selects nothing, so no item is named.
  place = PlaceThrownBy([] { kx::app::CheckPageList("7-9", 5); }, &message);
  EXPECT_EQ(place.input, "7-9");
  EXPECT_EQ(place.where, "");
  EXPECT_NE(message.find("selects no page"), std::string::npos) << message;
}

TEST(ErrorPlaceTest, APasswordFileErrorNamesTheFile) {
  kx::test::TempDir dir;
  kx::app::PdfExportCliOptions options;
  // The password file does not exist, so the place's input is the path as it was given.
  options.user_password_file = (dir / "no such file").string();
  kx::pdf::PdfExportSettings settings;
  std::string message;
  const ErrorPlace place = PlaceThrownBy([&] { kx::app::ApplyPdfExportOptions(options, settings); }, &message);
  EXPECT_EQ(place.input, options.user_password_file);
  EXPECT_NE(message.find("cannot be read"), std::string::npos) << message;
}

TEST(ErrorPlaceTest, OtherErrorsHaveNoPlace) {
  // Errors not about an input, including a report-layer ReportError, carry no place, and PlaceOf
  // returns nullptr for them.
  EXPECT_EQ(PlaceOf(std::runtime_error("disk full")), nullptr);
  EXPECT_EQ(PlaceOf(kx::report::ReportError("no printer")), nullptr);
}

}  // namespace
