// The export's progress window: the page shown while the loop runs, and Cancel ending the
// export after the current page with a complete document and no message.

#include "report/render/export_progress_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <string>
#include <vector>

#include "pdf/pdf_export.h"
#include "report/report_exporter.h"
#include "tests/support/require_tool.h"
#include "tests/support/test_support.h"

namespace kx::report::render {
namespace {

using ::testing::HasSubstr;

std::unique_ptr<Report> LineReport(int pages) {
  auto r = std::make_unique<Report>();
  r->name = "Lines";
  for (int i = 0; i < pages; ++i) {
    auto page = std::make_unique<ReportPage>();
    page->paper_width = 210;
    page->paper_height = 297;
    page->left_margin = page->top_margin = page->right_margin = page->bottom_margin = 10;
    for (int j = 0; j < 3; ++j) {
      auto line = std::make_unique<LineView>();
      line->left = 10;
      line->top = 20.0 * j;
      line->width = 300;
      page->objects.push_back(std::move(line));
    }
    r->pages.push_back(std::move(page));
  }
  r->PrepareReport();
  return r;
}

// Records what the window shows, and presses its Cancel button once `cancel_at` is shown:
// the click waits in the event queue until the loop lets events through after that page.
class PressingCancel : public ExportProgressWindow {
 public:
  // cancel_at is a page number as the report counts pages. 0 matches no page, so with 0 the window
  // never presses Cancel.
  PressingCancel(Report& report, int cancel_at) : ExportProgressWindow(report), cancel_at_(cancel_at) {}

  // The base Update sets the page label first, so the text recorded below is exactly what the
  // window shows for that page.
  void Update(int page_number) override {
    ExportProgressWindow::Update(page_number);
    shown.push_back(page_label()->text().toStdString());
    // Stays true only if the window was visible at every update of the loop.
    visible &= isVisible();
    // The click is queued with zero delay instead of made here. It is handled only when the loop
    // next lets events through, which is after this page is written.
    if (page_number == cancel_at_) QTimer::singleShot(0, cancel_button(), &QPushButton::click);
  }

  std::vector<std::string> shown;
  bool visible = true;

 private:
  int cancel_at_;
};

TEST(ExportProgressWindowTest, CancelEndsTheExportWithThePagesSoFar) {
  test::TempDir dir;
  auto report = LineReport(300);
  pdf::PdfExport exporter;
  exporter.filter().show_dialog = false;
  exporter.filter().file_name = (dir / "lines.pdf").string();
  PressingCancel window(*report, 5);
  std::string error;
  ExportEnvironment env;
  env.progress = &window;
  env.show_error = [&](const std::string&, const std::string& text) { error = text; };

  // With Cancel on page 5, exactly five pages were shown. The file must still be a valid PDF that
  // holds those five pages.
  EXPECT_TRUE(ExportReport(*report, exporter, env)) << "a cancelled export still reports success";
  EXPECT_EQ(error, "") << "no message after Cancel";
  EXPECT_TRUE(report->terminated);
  EXPECT_EQ(window.shown, (std::vector<std::string>{"Page 1", "Page 2", "Page 3", "Page 4", "Page 5"}));
  EXPECT_TRUE(window.visible) << "the window is up during the page loop";
  EXPECT_FALSE(window.isVisible()) << "and closed afterwards";

  // qpdf checks the cancelled file's structure and counts its pages.
  KX_REQUIRE_PROGRAM("qpdf");
  const std::string file = (dir / "lines.pdf").string();
  const auto check = test::RunCommand({"qpdf", "--check", file});
  EXPECT_EQ(check.exit_code, 0) << check.out;
  const auto pages = test::RunCommand({"qpdf", "--show-npages", file});
  EXPECT_EQ(pages.out, "5\n");
}

TEST(ExportProgressWindowTest, WithoutCancelEveryPageIsShownAndWritten) {
  std::ostringstream out;
  auto report = LineReport(12);
  pdf::PdfExport exporter;
  exporter.filter().show_dialog = false;
  exporter.filter().stream = &out;
  // "3-" means pages 3 through the last, so with 12 pages there are ten updates and a page tree
  // /Count of 10.
  exporter.filter().page_numbers = "3-";
  // cancel_at 0 matches no page number, so this run is never cancelled.
  PressingCancel window(*report, 0);
  ExportEnvironment env;
  env.progress = &window;
  EXPECT_TRUE(ExportReport(*report, exporter, env));
  EXPECT_FALSE(report->terminated);
  ASSERT_EQ(window.shown.size(), 10u);
  EXPECT_EQ(window.shown.front(), "Page 3") << "the report's own page number, not a count";
  EXPECT_EQ(window.shown.back(), "Page 12");
  EXPECT_THAT(out.str(), HasSubstr("/Count 10"));
}

// Closing the window and pressing Escape, which reaches reject(), both go the cancel way:
// terminated is set and Cancel is disabled, yet the window stays up until Close().
TEST(ExportProgressWindowTest, EscapeAndClosingTheWindowCancelToo) {
  Report report;
  ExportProgressWindow window(report);
  window.Open();
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.isModal()) << "nothing else may act while pages are written";
  window.close();
  EXPECT_TRUE(report.terminated);
  EXPECT_FALSE(window.cancel_button()->isEnabled());
  EXPECT_TRUE(window.isVisible()) << "the loop closes the window when it has finished the page";
  window.Close();
  EXPECT_FALSE(window.isVisible());

  // terminated is cleared by hand, so that only the reject() below can set it again.
  report.terminated = false;
  window.Open();
  EXPECT_TRUE(window.cancel_button()->isEnabled()) << "a new export starts with Cancel available";
  window.reject();
  EXPECT_TRUE(report.terminated);
  window.Close();
}

}  // namespace
}  // namespace kx::report::render
