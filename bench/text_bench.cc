// Export of a 500-page text report (two memos a page in two faces, about 40 wrapped
// lines) to memory, Latin only or with a Chinese or Arabic word on every tenth line
// (drawn with fallback faces), against Qt's own PDF writer painting the same lines with
// QPainter. Counters: pages per second of process CPU time (steady on a busy
// machine; both sides are single-threaded), output size and the peak resident
// memory of the process (run one benchmark at a time with --benchmark_filter to see
// each side's own peak).

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cstdlib>
#include <sstream>

#include "bench/peak_rss.h"
#include "pdf/pdf_export.h"
#include "report/draw_text.h"
#include "report/memo_layout.h"
#include "report/report.h"
#include "report/report_exporter.h"

namespace {

using namespace kx;
using bench::PeakRssKb;

constexpr int kPages = 500;

const std::u16string kWords[] = {u"export",  u"page",     u"report", u"line",     u"text",  u"glyph",   u"width",
                                 u"font",    u"shaping",  u"layout", u"document", u"stream", u"object", u"content",
                                 u"quality", u"Straße",   u"déjà",   u"naïve",    u"café",   u"über"};

const std::u16string kForeignWords[] = {u"\u738B\u5C0F\u660E", u"\u0645\u062D\u0645\u062F",
                                        u"\u5C71\u7530\u592A\u90CE", u"\u0639\u0644\u064A"};

// Lines of 17 words; with `mixed`, every tenth line starts with a Chinese or Arabic word.
std::u16string Paragraph(int seed, int words, bool mixed) {
  std::u16string text;
  unsigned state = static_cast<unsigned>(seed) * 2654435761u + 1;
  int line = seed;
  for (int i = 0; i < words; ++i) {
    state = state * 1103515245u + 12345u;
    if (i) text += (i % 17 == 0) ? u"\r\n" : u" ";
    if (i % 17 == 0 && mixed && ++line % 10 == 0) {
      text += kForeignWords[(line / 10) % std::size(kForeignWords)] + u" ";
    }
    text += kWords[(state >> 16) % std::size(kWords)];
  }
  return text;
}

std::unique_ptr<report::Report> TextReport(int pages, bool mixed = false) {
  auto r = std::make_unique<report::Report>();
  for (int p = 0; p < pages; ++p) {
    auto page = std::make_unique<report::ReportPage>();
    for (int k = 0; k < 2; ++k) {
      auto memo = std::make_unique<report::MemoView>();
      memo->left = 0;
      memo->top = k * 480;
      memo->width = 700;
      memo->height = 470;
      memo->font.name = k == 0 ? u"Arial" : u"DejaVu Serif";
      memo->font.height = -13;
      memo->h_align = k == 0 ? report::HAlign::kLeft : report::HAlign::kCenter;
      memo->text = Paragraph(p * 2 + k, 140, mixed);
      page->objects.push_back(std::move(memo));
    }
    r->pages.push_back(std::move(page));
  }
  r->PrepareReport();
  return r;
}

// First argument 1 embeds the fonts as subsets (as the peer always does), 0 does
// not; second argument 1 mixes Chinese and Arabic words in (see Paragraph).
void BM_PdfExportText(benchmark::State& state) {
  auto r = TextReport(kPages, state.range(1) == 1);
  size_t bytes = 0;
  for (auto _ : state) {
    pdf::PdfExport e;
    e.settings().embedded_fonts = state.range(0) == 1;
    std::ostringstream out;
    e.filter().show_dialog = false;
    e.filter().stream = &out;
    report::ExportReport(*r, e);
    bytes = out.str().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["pages_per_second"] =
      benchmark::Counter(double(kPages) * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["bytes"] = double(bytes);
  state.counters["peak_rss_kb"] = double(PeakRssKb());
}
BENCHMARK(BM_PdfExportText)
    ->ArgNames({"embedded", "mixed"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

struct PlacedLine {
  QString text;
  QPointF at;
  int font = 0;
};

// The same lines at the same places, laid out once (the peer does not pay for layout).
std::vector<std::vector<PlacedLine>> PlacedPages(report::Report& r, std::vector<QFont>& fonts) {
  std::vector<std::vector<PlacedLine>> pages;
  auto& layout = report::DrawText::Shared();
  report::DrawTextLock lock(layout);
  for (auto& page : r.prepared_pages()) {
    page->PlaceObjects(0);
    pages.emplace_back();
    int font = 0;
    for (auto& object : page->objects) {
      auto& memo = static_cast<report::MemoView&>(*object);
      report::LayOutMemo(layout, memo);
      const auto lines = layout.lines();
      const report::MemoPlacement<double> place{memo, layout.LineHeight(), static_cast<int>(lines.size())};
      for (size_t i = 0; i < lines.size(); ++i) {
        layout.SetText(std::vector<std::u16string>{lines[i]});
        const auto pos = place.Unrotated(static_cast<int>(i), layout.CalcWidth());
        pages.back().push_back({QString::fromStdU16String(lines[i]), QPointF(pos.x, pos.y), font});
      }
      ++font;
    }
  }
  QFont arial(QStringLiteral("Arial"));
  arial.setPixelSize(13);
  QFont serif(QStringLiteral("DejaVu Serif"));
  serif.setPixelSize(13);
  fonts = {arial, serif};
  return pages;
}

void BM_QPdfWriterText(benchmark::State& state) {
  auto r = TextReport(kPages);
  std::vector<QFont> fonts;
  const auto pages = PlacedPages(*r, fonts);
  qint64 bytes = 0;
  for (auto _ : state) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(96);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    for (size_t p = 0; p < pages.size(); ++p) {
      if (p) writer.newPage();
      for (const auto& line : pages[p]) {
        painter.setFont(fonts[static_cast<size_t>(line.font)]);
        painter.drawText(line.at, line.text);
      }
    }
    painter.end();
    bytes = buffer.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["pages_per_second"] =
      benchmark::Counter(double(kPages) * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["bytes"] = double(bytes);
  state.counters["peak_rss_kb"] = double(PeakRssKb());
}
BENCHMARK(BM_QPdfWriterText)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
