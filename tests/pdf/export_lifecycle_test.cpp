// The export as the engine drives it: page selection, cancelling, failures inside a
// page, files that cannot be written, and what the user's file keeps on failure.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "pdf/pdf_error.h"
#include "report/report_error.h"
#include "tests/pdf/pdf_test_util.h"
#include "tests/support/case_name.h"
#include "tests/support/test_support.h"
#include "tests/support/unprivileged.h"

namespace kx::pdf {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using test::AddView;
using test::MakeReport;

// Takes the number from the first "/Count n" line in the output, or returns −1 when there is none.
int PageCount(const std::string& pdf) {
  std::smatch m;
  if (!std::regex_search(pdf, m, std::regex("/Count (\\d+)\r\n"))) return -1;
  return std::stoi(m[1]);
}

// Uses a default exporter with only the page list changed, so each case differs from the others
// only in page selection.
std::string Export(report::Report& r, const std::string& pages) {
  PdfExport e;
  e.filter().page_numbers = pages;
  return test::ExportToString(r, e);
}

// name labels the generated test case, list is the page-list text, and count is the number of
// pages expected in the page tree.
struct PageListCase {
  const char* name;
  const char* list;
  int count;
};

class PageListTest : public ::testing::TestWithParam<PageListCase> {};

TEST_P(PageListTest, SelectsPages) {
  auto r = MakeReport(5);
  for (int i = 0; i < 5; ++i) r->pages[i]->paper_height = 100 + i;
  EXPECT_EQ(PageCount(Export(*r, GetParam().list)), GetParam().count) << GetParam().list;
}

// Worked cases on five pages: "2-" gives pages 2 to 5, which is 4. "9" lies past the end and
// selects nothing, without an error. "5-2" runs backward and selects nothing. Blanks around
// numbers and dashes are ignored, so " 1 , 2 - 3 " gives 3. "4,4" writes page 4 only once.
INSTANTIATE_TEST_SUITE_P(ExportLifecycle, PageListTest,
                         ::testing::Values(PageListCase{"EveryPage", "", 5}, PageListCase{"OpenRange", "2-", 4},
                                           PageListCase{"List", "1,3", 2}, PageListCase{"BeyondTheLastPage", "9", 0},
                                           PageListCase{"BackwardRange", "5-2", 0},
                                           PageListCase{"Blanks", " 1 , 2 - 3 ", 3},
                                           PageListCase{"RepeatedPage", "4,4", 1}),
                         kx::test::CaseName());

TEST(ExportLifecycleTest, PageListsSelectTheNamedPages) {
  auto r = MakeReport(5);
  // Give every page its own height so the media boxes tell which pages were written.
  for (int i = 0; i < 5; ++i) r->pages[i]->paper_height = 100 + i;
  const std::string pdf = Export(*r, "2,4");
  // Page 2 has height 101 mm. Millimetres times kPixelsPerMm times 0.75 gives points, formatted by
  // PdfNumber. The leading space and " ]" match that value as the last number of a media box.
  EXPECT_THAT(pdf, HasSubstr(" " + PdfNumber(Real(101) * Real(report::kPixelsPerMm) * Real(0.75)) + " ]"));
  EXPECT_THAT(pdf, HasSubstr(" " + PdfNumber(Real(103) * Real(report::kPixelsPerMm) * Real(0.75)) + " ]"));
  // Page 1, with height 100, was not selected, so its media-box height must not appear anywhere.
  EXPECT_THAT(pdf, Not(HasSubstr(" " + PdfNumber(Real(100) * Real(report::kPixelsPerMm) * Real(0.75)) + " ]")));
}

TEST(ExportLifecycleTest, BadPageListRaisesBeforeAnythingIsWritten) {
  test::TempDir dir;
  // The five lists are malformed: a leading dash, a letter, a non-numeric range end, an empty
  // element and a double range. Each must throw ConversionError before any file exists, so the
  // folder stays empty after every attempt.
  for (const char* list : {"-3", "a", "2-x", "1,,2", "3-5-7"}) {
    auto r = MakeReport(5);
    r->PrepareReport();
    PdfExport e;
    test::Quiet(e);
    e.filter().file_name = (dir / "bad.pdf").string();
    e.filter().page_numbers = list;
    EXPECT_THROW(report::ExportReport(*r, e), report::ConversionError) << list;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << list;
  }
}

// Without a file name or a stream there is nowhere to write. The export returns false and shows no
// error box.
TEST(ExportLifecycleTest, NoFileNameAndNoStreamWritesNothing) {
  auto r = MakeReport(1);
  r->PrepareReport();
  PdfExport e;
  test::Quiet(e);
  bool error_shown = false;
  report::ExportEnvironment env;
  env.show_error = [&](const std::string&, const std::string&) { error_shown = true; };
  EXPECT_FALSE(report::ExportReport(*r, e, env));
  EXPECT_FALSE(error_shown);
}

// A view that fails while it is exported, or cancels the export like the progress window's button.
class TrapExport : public PdfExport {
 public:
  // These are the object names to fail on or to cancel after. An empty name turns that trap off.
  std::string fail_on, cancel_on;
  void ExportObject(report::ReportObject& object) override {
    // Throwing before the base call means the named object is never written.
    if (!fail_on.empty() && object.name == fail_on) throw PdfError("the view broke");
    PdfExport::ExportObject(object);
    // Cancelling only after the object is written lets the current page finish. With cancel_on
    // "line2", pages 1 and 2 come out.
    if (!cancel_on.empty() && object.name == cancel_on) report->terminated = true;
  }
};

TEST(ExportLifecycleTest, FailureInsidePageStillCompletesTheDocumentAndReportsIt) {
  auto r = MakeReport(3);
  // Each page gets one line named after its page (line1 to line3), so a trap name picks out a
  // page.
  for (int i = 0; i < 3; ++i) AddView<report::LineView>(*r, i, 0, 0, 10, 0).name = "line" + std::to_string(i + 1);
  TrapExport e;
  e.fail_on = "line2";
  std::string caption, text;
  report::ExportEnvironment env;
  env.show_error = [&](const std::string& c, const std::string& t) {
    caption = c;
    text = t;
  };
  const std::string pdf = test::ExportToString(*r, e, env);
  EXPECT_EQ(caption, "Error");
  // The box text is a fixed header followed by the messages, while error_text keeps only the
  // messages.
  EXPECT_EQ(text, "The following error(s) have occured:\nthe view broke");
  EXPECT_EQ(r->error_text, "the view broke");
  // The failure on page 2 stops further pages, but the document is still closed with a trailer and
  // %%EOF.
  EXPECT_EQ(PageCount(pdf), 2);  // pages up to and including the failing one
  EXPECT_EQ(pdf.substr(pdf.size() - 7), "%%EOF\r\n");
}

TEST(ExportLifecycleTest, CancelEndsAfterTheCurrentPageWithoutMessage) {
  auto r = MakeReport(4);
  for (int i = 0; i < 4; ++i) AddView<report::LineView>(*r, i, 0, 0, 10, 0).name = "line" + std::to_string(i + 1);
  TrapExport e;
  e.cancel_on = "line2";
  bool error_shown = false;
  report::ExportEnvironment env;
  env.show_error = [&](const std::string&, const std::string&) { error_shown = true; };
  const std::string pdf = test::ExportToString(*r, e, env);
  EXPECT_FALSE(error_shown);
  // Cancelling on page 2 keeps pages 1 and 2 and shows no message.
  EXPECT_EQ(PageCount(pdf), 2);
}

TEST(ExportLifecycleTest, NotPrintableViewsNeedTheSetting) {
  auto r = MakeReport(1, 215.9, 279.4, 0);
  AddView<report::LineView>(*r, 0, 0, 0, 10, 0).printable = false;
  PdfExport e;
  e.settings().compressed = false;
  // FirstContent comes back empty because the only view is not printable and the filter does not
  // ask for such views.
  EXPECT_EQ(test::FirstContent(test::ExportToString(*r, e)), "");
  PdfExport all;
  all.settings().compressed = false;
  all.filter().export_not_printable = true;
  EXPECT_NE(test::FirstContent(test::ExportToString(*r, all)), "");
}

TEST(ExportLifecycleTest, DataOnlyAndSuppressedHeadersAndFooters) {
  auto r = MakeReport(3, 215.9, 279.4, 0);
  for (int i = 0; i < 3; ++i) {
    for (auto type : {report::BandType::kPageHeader, report::BandType::kMasterData, report::BandType::kPageFooter}) {
      auto band = std::make_unique<report::Band>();
      band->type = type;
      auto line = std::make_unique<report::LineView>();
      line->width = 10 + static_cast<int>(type);  // tells the bands apart in the output
      line->parent_band = band.get();
      band->views.push_back(std::move(line));
      r->pages[i]->objects.push_back(std::move(band));
    }
  }
  auto lines_per_page = [&](PdfExport& e) {
    e.settings().compressed = false;
    const std::string pdf = test::ExportToString(*r, e);
    std::vector<int> counts;
    // Each uncompressed content stream starts with "<< /Length ". Counting "S" characters up to
    // its "endstream" counts stroke operators, one per line view here.
    for (size_t at = 0; (at = pdf.find("<< /Length ", at)) != std::string::npos; ++at) {
      const auto end = pdf.find("endstream", at);
      const std::string content = pdf.substr(at, end - at);
      counts.push_back(static_cast<int>(std::count(content.begin(), content.end(), 'S')));
    }
    return counts;
  };
  PdfExport plain;
  // Each page holds a header, a data band and a footer, so every page strokes three lines.
  EXPECT_EQ(lines_per_page(plain), (std::vector<int>{3, 3, 3}));
  PdfExport data_only;
  data_only.filter().data_only = true;
  // With data_only, only the master-data band is written, which leaves one line per page.
  EXPECT_EQ(lines_per_page(data_only), (std::vector<int>{1, 1, 1}));
  PdfExport suppress;
  suppress.filter().suppress_page_headers_footers = true;
  // With suppression, the first and last pages each lose one of their header and footer bands,
  // while the middle page loses both.
  EXPECT_EQ(lines_per_page(suppress), (std::vector<int>{2, 1, 2}));
}

// A failure at Start is the engine's to report: the error box, no page, no Finish, false.
class CountingExport : public PdfExport {
 public:
  // Counts StartPage and Finish calls, so a failure at start can be shown to happen before any
  // page and without finishing.
  int pages = 0, finishes = 0;
  void StartPage(report::ReportPage& page, int index) override {
    ++pages;
    PdfExport::StartPage(page, index);
  }
  void Finish() override {
    ++finishes;
    PdfExport::Finish();
  }
};

// Expects ExportReport to return false without throwing, and to show "Error" with the header
// followed by a non-empty message. If message is given, the text must match it exactly.
void ExpectReportedAtStart(report::Report& r, PdfExport& e, const std::string& message = "") {
  std::string caption, text;
  report::ExportEnvironment env;
  env.show_error = [&](const std::string& c, const std::string& t) {
    caption = c;
    text = t;
  };
  bool ok = true;
  EXPECT_NO_THROW(ok = report::ExportReport(r, e, env));
  EXPECT_FALSE(ok);
  EXPECT_EQ(caption, "Error");
  const std::string header = "The following error(s) have occured:\n";
  EXPECT_EQ(text.substr(0, header.size()), header) << text;
  EXPECT_GT(text.size(), header.size()) << "no message after the header";
  if (!message.empty()) {
    EXPECT_EQ(text, header + message);
  }
  // std::min keeps substr from throwing when the text is shorter than the header. error_text must
  // be the text without its header.
  EXPECT_EQ(r.error_text, text.substr(std::min(text.size(), header.size())));
  // The page and finish counts can only be checked when the exporter is a CountingExport.
  if (auto* counting = dynamic_cast<CountingExport*>(&e)) {
    EXPECT_EQ(counting->pages, 0);
    EXPECT_EQ(counting->finishes, 0);
  }
}

TEST(ExportLifecycleTest, FailureOfOnBeginExportIsReportedAndNothingIsWritten) {
  test::TempDir dir;
  auto r = MakeReport(2);
  r->PrepareReport();
  CountingExport e;
  test::Quiet(e);
  e.filter().file_name = (dir / "out.pdf").string();
  // The handler's exception text is reported word for word, and no file appears in the folder.
  e.on_begin_export = [] { throw PdfError("the handler refused"); };
  ExpectReportedAtStart(*r, e, "the handler refused");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(ExportLifecycleTest, MissingFolderFailsAtStartAndCreatesNothing) {
  test::TempDir dir;
  auto r = MakeReport(1);
  r->PrepareReport();
  CountingExport e;
  test::Quiet(e);
  // Two missing folder levels must not be created; the export fails at start instead.
  e.filter().file_name = (dir / "no" / "such" / "out.pdf").string();
  ExpectReportedAtStart(*r, e);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(ExportLifecycleTest, FolderThatIsAFileFailsAtStart) {
  test::TempDir dir;
  test::WriteFile(dir / "not-a-folder", "x");
  auto r = MakeReport(1);
  r->PrepareReport();
  PdfExport e;
  test::Quiet(e);
  e.filter().file_name = (dir / "not-a-folder" / "out.pdf").string();
  ExpectReportedAtStart(*r, e);
  // The file standing where the folder should be keeps its content.
  EXPECT_EQ(test::ReadFile(dir / "not-a-folder"), "x");
}

// Run as a user who may not write the folder: the current user, or nobody under root.
TEST(ExportLifecycleTest, ReadOnlyFolderFailsAtStart) {
  test::TempDir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                               std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                               std::filesystem::perms::others_read |
                                               std::filesystem::perms::others_exec);
  // The lambda reports its result as text: ok, pages started and finishes, then the caption, a
  // newline and the box text. It returns "threw" if the export raised.
  const auto child = test::RunUnprivileged([&] {
    auto r = MakeReport(1);
    r->PrepareReport();
    CountingExport e;
    test::Quiet(e);
    e.filter().file_name = (dir / "out.pdf").string();
    std::string caption, text;
    report::ExportEnvironment env;
    env.show_error = [&](const std::string& c, const std::string& t) {
      caption = c;
      text = t;
    };
    bool ok = true;
    try {
      ok = report::ExportReport(*r, e, env);
    } catch (...) {
      return std::string("threw");
    }
    return std::to_string(ok) + " " + std::to_string(e.pages) + " " + std::to_string(e.finishes) + " " + caption +
           "\n" + text;
  });
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
  ASSERT_TRUE(child.ran) << "could not run as uid " << test::Unprivileged().uid;
  // "0 0 0 Error" means false, no page started, Finish not called, and an error box shown.
  EXPECT_EQ(child.out.substr(0, child.out.find('\n')), "0 0 0 Error") << child.out;
  EXPECT_THAT(child.out, HasSubstr("The following error(s) have occured:\nCannot"));
  EXPECT_THAT(child.out, HasSubstr((dir / "out.pdf").string()));
  // The message must name the target path and carry the system's reason.
  EXPECT_THAT(child.out, HasSubstr("Permission denied"));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(ExportLifecycleTest, WriteFailureLeavesTheExistingFileUntouched) {
  test::TempDir dir;
  const auto target = dir / "certificate.pdf";
  const std::string previous = "the user's previous document";
  test::WriteFile(target, previous);

  // A child process whose files may not grow beyond 4 KiB: the export's writes fail for real.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Ignoring SIGXFSZ makes a write past the size limit fail with an error instead of killing the
    // child.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    // The 4096-byte limit applies to every file the child writes. Two hundred uncompressed pages
    // with a line each go well past it.
    setrlimit(RLIMIT_FSIZE, &limit);
    auto r = MakeReport(200);
    for (int i = 0; i < 200; ++i) AddView<report::LineView>(*r, i, 0, 0, 10, 0);
    r->PrepareReport();
    PdfExport e;
    test::Quiet(e);
    e.settings().compressed = false;
    e.filter().file_name = target.string();
    std::string shown;
    report::ExportEnvironment env;
    env.show_error = [&](const std::string&, const std::string& text) { shown = text; };
    const bool ok = report::ExportReport(*r, e, env);
    // _exit leaves the child without running the test framework's teardown. It exits 0 only if the
    // export returned false with a "Cannot write file" message.
    _exit(!ok && shown.find("Cannot write file") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the export should have failed with a write error";
  // The user's file must still hold its old text, and the folder must hold only that file, so
  // nothing written during the failed export remains.
  EXPECT_EQ(test::ReadFile(target), previous);
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1) << "a temporary file was left behind";
}

TEST(ExportLifecycleTest, SuccessfulExportReplacesTheFile) {
  test::TempDir dir;
  const auto target = dir / "out.pdf";
  test::WriteFile(target, "old");
  auto r = MakeReport(1);
  r->PrepareReport();
  PdfExport e;
  test::Quiet(e);
  e.filter().file_name = target.string();
  ASSERT_TRUE(report::ExportReport(*r, e));
  // The old content is replaced by a PDF, and the single directory entry shows no side file was
  // kept.
  EXPECT_EQ(test::ReadFile(target).substr(0, 8), "%PDF-1.5");
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1);
}

TEST(ExportLifecycleTest, StreamIsWrittenDirectlyAndLeftOpen) {
  auto r = MakeReport(1);
  r->PrepareReport();
  PdfExport e;
  test::Quiet(e);
  e.settings().open_after_export = true;  // must not open anything for a stream
  // The open command points at a program that does not exist. Opening is not attempted for a
  // stream, so the export still returns true.
  setenv("KX_OPEN_COMMAND", "/nonexistent/opener", 1);
  std::ostringstream out;
  e.filter().stream = &out;
  ASSERT_TRUE(report::ExportReport(*r, e));
  // Writing after the export proves the caller's stream was not closed, and the document ends
  // right at %%EOF.
  out << "still open";
  EXPECT_THAT(out.str(), HasSubstr("%%EOF\r\nstill open"));
  unsetenv("KX_OPEN_COMMAND");
}

TEST(ExportLifecycleTest, OpensTheFinishedFileWhenAsked) {
  test::TempDir dir;
  const auto log = dir / "opened.txt";
  const auto stub = dir / "opener.sh";
  // The stub writes its first argument to the log. The apostrophe, semicolon and space in the file
  // name check that the path reaches it as one unchanged argument.
  test::WriteFile(stub, "#!/bin/sh\nprintf '%s' \"$1\" > '" + log.string() + "'\n");
  std::filesystem::permissions(stub, std::filesystem::perms::owner_all);
  setenv("KX_OPEN_COMMAND", stub.c_str(), 1);
  auto r = MakeReport(1);
  r->PrepareReport();
  PdfExport e;
  test::Quiet(e);
  e.settings().open_after_export = true;
  e.filter().file_name = (dir / "it's; a file.pdf").string();
  ASSERT_TRUE(report::ExportReport(*r, e));
  unsetenv("KX_OPEN_COMMAND");
  // The opener may finish after the export returns, so the test polls up to 200 × 10 ms, two
  // seconds in total, for the log.
  for (int i = 0; i < 200 && !std::filesystem::exists(log); ++i) usleep(10000);
  EXPECT_EQ(test::ReadFile(log), (dir / "it's; a file.pdf").string());
}

TEST(ExportLifecycleTest, ShowModalTakesTitleAndOutlineFromTheReport) {
  auto r = MakeReport(1);
  r->name = "My report";
  r->preview_options.outline_visible = false;
  PdfExport e;
  e.settings().outline = true;
  bool dialog_ran = false;
  // The dialog returns cancel, so the export returns false. The title and outline were still taken
  // from the report before the dialog ran, overriding settings().outline = true.
  e.show_dialog = [&](PdfExport&) {
    dialog_ran = true;
    return report::ModalResult::kCancel;
  };
  r->PrepareReport();
  EXPECT_FALSE(report::ExportReport(*r, e));
  EXPECT_TRUE(dialog_ran);
  EXPECT_EQ(e.settings().title, u"My report");
  EXPECT_FALSE(e.settings().outline);
}

TEST(ExportLifecycleTest, TitleFromANonAsciiReportNameIsReadAsUtf8) {
  auto r = MakeReport(1);
  r->name = "f\xC3\xBCr \xE2\x82\xAC";  // "für €"
  r->PrepareReport();
  PdfExport e;  // the dialog step runs: it takes the empty title from the report
  e.settings().compressed = false;
  std::ostringstream out;
  e.filter().stream = &out;
  ASSERT_TRUE(report::ExportReport(*r, e));
  const std::string pdf = out.str();
  // The UTF-8 name is decoded into UTF-16 code units, and the title is written as FEFF followed by
  // one four-digit unit per character.
  EXPECT_EQ(e.settings().title, u"f\u00FCr \u20AC");
  EXPECT_THAT(pdf, HasSubstr("/Title <FEFF006600FC0072002020AC>"));
}

// Stands in for the progress window: lets "messages" through and may cancel while doing so.
class ScriptedProgress : public report::ExportProgress {
 public:
  // Stands in for the progress window. It counts Open calls and sets the report's terminated flag
  // on the cancel_at-th ProcessEvents call.
  ScriptedProgress(report::Report& report, int cancel_at) : report_(report), cancel_at_(cancel_at) {}
  void Open() override { ++opened; }
  void ProcessEvents() override {
    // processed counts from 1, so a cancel_at of 0 never matches and never cancels.
    if (++processed == cancel_at_) report_.terminated = true;
  }
  int opened = 0, processed = 0;

 private:
  report::Report& report_;
  int cancel_at_;
};

struct CancelCase {
  const char* name;
  bool show_progress;
  int cancel_at;
  int pages;
};

class CancelWhileMessagesAreProcessedTest : public ::testing::TestWithParam<CancelCase> {};

TEST_P(CancelWhileMessagesAreProcessedTest, StopsBeforeTheNextPage) {
  const CancelCase& c = GetParam();
  auto r = MakeReport(5);
  for (int i = 0; i < 5; ++i) AddView<report::LineView>(*r, i, 0, 0, 10, 0);
  PdfExport e;
  e.filter().show_progress = c.show_progress;
  ScriptedProgress progress(*r, c.cancel_at);
  report::ExportEnvironment env;
  env.progress = &progress;
  bool error_shown = false;
  env.show_error = [&](const std::string&, const std::string&) { error_shown = true; };
  const std::string pdf = test::ExportToString(*r, e, env);
  EXPECT_EQ(PageCount(pdf), c.pages);
  // ProcessEvents runs once after each page, so the call count equals the pages written. A cancel
  // on call 2 stops after page 2.
  EXPECT_EQ(progress.processed, c.pages) << "messages are let through after every page";
  // The progress window is opened only when show_progress is set, but events are processed either
  // way.
  EXPECT_EQ(progress.opened, c.show_progress ? 1 : 0);
  EXPECT_FALSE(error_shown);
}

// Cancelling at call 5 on five pages comes after the last page, so all five are still written.
INSTANTIATE_TEST_SUITE_P(ExportLifecycle, CancelWhileMessagesAreProcessedTest,
                         ::testing::Values(CancelCase{"SecondPageShown", true, 2, 2},
                                           CancelCase{"SecondPageHidden", false, 2, 2},
                                           CancelCase{"FirstPageShown", true, 1, 1},
                                           CancelCase{"NeverHidden", false, 0, 5},
                                           CancelCase{"AfterTheLastPageShown", true, 5, 5}),
                         kx::test::CaseName());

}  // namespace
}  // namespace kx::pdf
