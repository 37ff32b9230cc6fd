// Export of a 1,000-page report of vector views (about 200 lines, shapes and frames
// a page), to memory and to a file. Counters: pages per second and the growth of
// the process's peak resident memory during the run.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>

#include "bench/peak_rss.h"
#include "pdf/pdf_export.h"
#include "report/report.h"
#include "report/report_exporter.h"

namespace {

using namespace kx;
using bench::PeakRssKb;

// Each page holds 200 views on a 20 by 10 grid. i % 4 picks the kind: dashed line, coloured shape,
// check box or framed shape.
std::unique_ptr<report::Report> VectorReport(int pages) {
  auto r = std::make_unique<report::Report>();
  for (int p = 0; p < pages; ++p) {
    auto page = std::make_unique<report::ReportPage>();
    page->color = 0xF0F0F0;
    for (int i = 0; i < 200; ++i) {
      // For example, i = 45 gives x = 175 and y = 180. Rows run to y = 810.
      const double x = (i % 20) * 35.0, y = (i / 20) * 90.0;
      std::unique_ptr<report::View> view;
      switch (i % 4) {
        case 0: {
          auto line = std::make_unique<report::LineView>();
          // Only lines with i divisible by 8 (0, 8, 16, ...) get an end arrow.
          line->arrow_end = i % 8 == 0;
          line->arrow_solid = true;
          line->frame.style = report::FrameStyle::kDash;
          view = std::move(line);
          break;
        }
        case 1: {
          auto shape = std::make_unique<report::ShapeView>();
          // Since i is 1 more than a multiple of 4 here, i % 7 runs through all seven values every
          // 28 views.
          shape->shape = static_cast<report::ShapeKind>(i % 7);
          // i % 3 gives 0, 1 or 2, so the colour is 0, 0x0000FF or twice that.
          shape->color = 0x0000FF * (i % 3);
          view = std::move(shape);
          break;
        }
        case 2: {
          auto check = std::make_unique<report::CheckBoxView>();
          check->frame.typ = report::kFtAll;
          view = std::move(check);
          break;
        }
        default: {
          auto shape = std::make_unique<report::ShapeView>();
          shape->frame.color = 0x336699;
          view = std::move(shape);
        }
      }
      view->left = x;
      view->top = y;
      view->width = 30;
      // Heights cycle from 40 to 44.
      view->height = 40 + i % 5;
      page->objects.push_back(std::move(view));
    }
    r->pages.push_back(std::move(page));
  }
  // The report is prepared once, before any timing, so the loop measures export only.
  r->PrepareReport();
  return r;
}

void Export(benchmark::State& state, bool to_file) {
  const int pages = static_cast<int>(state.range(0));
  auto r = VectorReport(pages);
  // Peak RSS only grows, so taking the baseline after building the report leaves the builder out.
  // The counter is 0 if export never passes the earlier peak.
  const long rss_before = PeakRssKb();
  // One fixed temp path, overwritten each iteration and deleted at the end.
  const auto path = std::filesystem::temp_directory_path() / "kx-vector-bench.pdf";
  size_t bytes = 0;
  for (auto _ : state) {
    pdf::PdfExport e;
    e.filter().show_dialog = false;
    std::ostringstream out;
    if (to_file) {
      e.filter().file_name = path.string();
    } else {
      e.filter().stream = &out;
    }
    report::ExportReport(*r, e);
    // Both cases report the size of the last iteration's output.
    bytes = to_file ? std::filesystem::file_size(path) : out.str().size();
  }
  state.SetItemsProcessed(state.iterations() * pages);
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations() * pages),
                                                 benchmark::Counter::kIsRate);
  // KiB to MiB.
  state.counters["peak_rss_growth_MB"] = static_cast<double>(PeakRssKb() - rss_before) / 1024.0;
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
  // Also runs after the memory case, where the file is normally absent; remove then just returns
  // false.
  std::filesystem::remove(path);
}

void BM_VectorExportToMemory(benchmark::State& state) { Export(state, false); }
void BM_VectorExportToFile(benchmark::State& state) { Export(state, true); }

// The file case first, then memory: memory output holds the whole document by design.
BENCHMARK(BM_VectorExportToFile)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
// Memory output is measured at 1000 pages only.
BENCHMARK(BM_VectorExportToMemory)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
