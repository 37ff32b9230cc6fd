// The certificate's page on the picture road: its background picture view (a
// 3000 x 2250 JPEG with real content) exported to memory, print-optimised and
// not, against the floor of the same run: libjpeg encoding alone of a bitmap of
// the same size and content at quality 90.
//
// Peak memory is measured in a child process with a clean heap (the program
// started again with --peak-memory): the rise of the resident set's high-water
// mark during one export, cold (picture not yet decoded) and repeated.
//
//   image_bench                      all benchmarks, then the ratios and memory
//   image_bench --peak-memory=1 ART  (internal) one child measurement

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "pdf/pdf_export.h"
#include "report/render/qt_view_painter.h"
#include "report/report.h"
#include "report/report_exporter.h"
#include "tests/report/render/artwork.h"

extern char** environ;

namespace {

using namespace kx;

// ---- the certificate's page ------------------------------------------------

std::shared_ptr<const std::string>& Artwork() {
  static std::shared_ptr<const std::string> bytes;
  return bytes;
}

// One export component with its painter, kept across iterations as in the tool.
struct Exporter {
  report::Report report;
  pdf::PdfExport pdf;
  std::unique_ptr<report::render::QtViewPainter> views = std::make_unique<report::render::QtViewPainter>();

  explicit Exporter(bool print_optimized, std::shared_ptr<const std::string> artwork = Artwork()) {
    auto page = std::make_unique<report::ReportPage>();
    page->paper_width = 279.4;
    page->paper_height = 215.9;
    page->orientation = report::Orientation::kLandscape;
    auto picture = std::make_unique<report::PictureView>();
    picture->name = "Picture1";
    picture->left = 9.56521739;
    picture->top = 10.43478261;
    picture->width = 3000.0;
    picture->height = 718.11023622;
    picture->picture = std::move(artwork);
    page->objects.push_back(std::move(picture));
    report.prepared_pages().push_back(std::move(page));
    pdf.filter().show_dialog = false;
    pdf.settings().print_optimized = print_optimized;
    pdf.new_guid_text = [] { return std::string("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"); };
    pdf.clock = [] { return std::time_t(1700000000); };
    pdf.painter = views.get();
  }

  std::size_t Export() {
    std::ostringstream out;
    pdf.filter().stream = &out;
    if (!report::ExportReport(report, pdf)) std::abort();
    return out.str().size();
  }
};

// ---- the floor: libjpeg alone on the same bitmap ---------------------------

struct Bitmap {
  int width = 0, height = 0;
  std::size_t stride = 0;
  std::vector<std::uint8_t> pixels;
};

// The bitmap the export encodes: the same size, scale and offsets, painted by the same painter.
Bitmap CertificateBitmap(bool print_optimized) {
  Exporter e(print_optimized);
  e.report.prepared_pages().front()->PlaceObjects(0);
  auto& view = static_cast<report::View&>(*e.report.prepared_pages().front()->objects.front());
  const int s = print_optimized ? 3 : 1;
  Bitmap b;
  b.width = s + int(std::nearbyint(s * view.width));
  b.height = s + int(std::nearbyint(s * view.height));
  b.stride = (std::size_t(b.width) * 3 + 3) & ~std::size_t(3);
  b.pixels.assign(b.stride * std::size_t(b.height), 0xFF);
  report::RgbBitmap canvas{b.width, b.height, int(b.stride), b.pixels.data()};
  e.views->Draw(view, canvas, s, s, -std::nearbyint(view.abs_left * s), -std::nearbyint(view.abs_top * s),
                 report::FramePainting::kLeftOut);
  return b;
}

std::size_t EncodeJpeg(const Bitmap& b, std::vector<unsigned char>& out) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr error;
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = out.data();
  unsigned long size = out.size();
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = JDIMENSION(b.width);
  cinfo.image_height = JDIMENSION(b.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(b.pixels.data() + cinfo.next_scanline * b.stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  if (buffer != out.data()) std::free(buffer);  // grew beyond the given memory
  return size;
}

// Wall-clock and processor seconds per iteration of each benchmark, for the
// ratios printed at the end: the lowest mean of the repetitions, as other work
// on the machine only ever adds time. Processor time (all threads of the
// process) is the steadier of the two on a loaded machine.
struct Timing {
  double wall = 0, cpu = 0;
};
std::map<std::string, Timing>& Seconds() {
  static std::map<std::string, Timing> s;
  return s;
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

template <typename F>
void Timed(benchmark::State& state, const std::string& key, F&& body) {
  Timing total;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = ProcessCpuSeconds();
    benchmark::DoNotOptimize(body());
    total.cpu += ProcessCpuSeconds() - c0;
    total.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  const double n = double(state.iterations());
  auto [it, fresh] = Seconds().try_emplace(key, Timing{total.wall / n, total.cpu / n});
  if (!fresh) {
    it->second.wall = std::min(it->second.wall, total.wall / n);
    it->second.cpu = std::min(it->second.cpu, total.cpu / n);
  }
  state.counters["process_cpu_ms"] = total.cpu / n * 1e3;
}

const char* Mode(bool print_optimized) { return print_optimized ? "print" : "screen"; }

void BM_EncodeFloor(benchmark::State& state) {
  const bool print = state.range(0) != 0;
  const Bitmap b = CertificateBitmap(print);
  std::vector<unsigned char> out(std::size_t(b.width) * b.height * 3);
  std::size_t bytes = 0;
  Timed(state, std::string("floor/") + Mode(print), [&] { return bytes = EncodeJpeg(b, out); });
  state.counters["jpeg_bytes"] = double(bytes);
  state.counters["pixels"] = double(b.width) * b.height;
}

void BM_ExportRepeated(benchmark::State& state) {
  const bool print = state.range(0) != 0;
  Exporter e(print);
  e.Export();  // the first export decodes and scales the picture once
  Timed(state, std::string("export/") + Mode(print), [&] { return e.Export(); });
}

void BM_ExportWithoutPainter(benchmark::State& state) {
  // The same export with a white bitmap: what the painting adds is the difference.
  const bool print = state.range(0) != 0;
  Exporter e(print);
  e.pdf.painter = nullptr;
  Timed(state, std::string("white/") + Mode(print), [&] { return e.Export(); });
}

void BM_ExportCold(benchmark::State& state) {
  // A fresh painter each time: decoding and scaling the picture included.
  const bool print = state.range(0) != 0;
  Exporter e(print);
  Timed(state, std::string("cold/") + Mode(print), [&] {
    e.views = std::make_unique<report::render::QtViewPainter>();
    e.pdf.painter = e.views.get();
    return e.Export();
  });
}

void BM_ExportBandRows(benchmark::State& state) {
  // 0: the whole bitmap at once, allocated fresh for each image.
  Exporter e(true);
  e.pdf.images().set_band_rows(int(state.range(0)));
  e.Export();
  Timed(state, "bands/" + std::to_string(state.range(0)), [&] { return e.Export(); });
}

BENCHMARK(BM_EncodeFloor)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("print_optimized")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(6);
BENCHMARK(BM_ExportRepeated)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("print_optimized")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(6);
BENCHMARK(BM_ExportWithoutPainter)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("print_optimized")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(6);
BENCHMARK(BM_ExportCold)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("print_optimized")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(6);
BENCHMARK(BM_ExportBandRows)
    ->Arg(0)
    ->Arg(8)
    ->Arg(16)
    ->Arg(32)
    ->Arg(64)
    ->Arg(256)
    ->ArgName("band_rows")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(6);

// ---- peak memory, in a child process ---------------------------------------

long StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  }
  return -1;
}

// The high-water mark's rise over the resident set at the start, in KiB.
template <typename F>
long PeakRiseKb(F&& body) {
  const long before = StatusKb("VmRSS:");
  std::ofstream("/proc/self/clear_refs") << "5";  // resets VmHWM to the current VmRSS
  body();
  return StatusKb("VmHWM:") - before;
}

int PeakMemoryChild(bool print, const std::string& artwork_path) {
  std::ifstream in(artwork_path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  auto artwork = std::make_shared<const std::string>(bytes.str());
  {
    // Load the JPEG plug-in and libjpeg before measuring.
    QImage tiny(16, 16, QImage::Format_RGB32);
    tiny.fill(Qt::gray);
    QByteArray b;
    QBuffer buffer(&b);
    buffer.open(QIODevice::WriteOnly);
    tiny.save(&buffer, "jpeg");
    (void)QImage::fromData(b);
  }
  Exporter e(print, artwork);
  const long cold = PeakRiseKb([&] { e.Export(); });
  const long warm = PeakRiseKb([&] { e.Export(); });
  std::printf("%ld %ld\n", cold, warm);
  return 0;
}

bool MeasurePeak(bool print, const std::string& artwork_path, long& cold, long& warm) {
  int pipe_fd[2];
  if (pipe(pipe_fd) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fd[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_fd[0]);
  const std::string self = "/proc/self/exe";
  std::string flag = std::string("--peak-memory=") + (print ? "1" : "0");
  std::vector<char*> argv = {const_cast<char*>(self.c_str()), flag.data(), const_cast<char*>(artwork_path.c_str()),
                             nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fd[1]);
  std::string out;
  char chunk[256];
  for (ssize_t n; (n = read(pipe_fd[0], chunk, sizeof chunk)) > 0;) out.append(chunk, std::size_t(n));
  close(pipe_fd[0]);
  int status = 0;
  if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  return std::sscanf(out.c_str(), "%ld %ld", &cold, &warm) == 2;
}

void Summary() {
  auto& s = Seconds();
  auto line = [&](const char* label, const std::string& key, const std::string& floor_key) {
    if (!s.count(key) || !s.count(floor_key)) return;
    const Timing& t = s[key];
    const Timing& f = s[floor_key];
    std::printf("  %-38s wall %7.1f ms = %.2f x   cpu %7.1f ms = %.2f x\n", label, t.wall * 1e3, t.wall / f.wall,
                t.cpu * 1e3, t.cpu / f.cpu);
  };
  std::printf("\nRatios to the floor (libjpeg alone, same bitmap, quality 90):\n");
  for (bool print : {false, true}) {
    const std::string m = Mode(print);
    const std::string floor = "floor/" + m;
    std::printf(" %s\n", m.c_str());
    line("floor", floor, floor);
    line("repeated export", "export/" + m, floor);
    line("export of a white bitmap (no painter)", "white/" + m, floor);
    line("cold export (decode + scale)", "cold/" + m, floor);
    if (!print) continue;
    for (int rows : {0, 8, 16, 32, 64, 256}) {
      const std::string label =
          rows == 0 ? std::string("whole bitmap, fresh each time") : std::to_string(rows) + " rows per band";
      line(label.c_str(), "bands/" + std::to_string(rows), floor);
    }
  }

  char path[] = "/tmp/kx_image_bench_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return;
  const std::string& art = *Artwork();
  if (write(fd, art.data(), art.size()) != ssize_t(art.size())) std::perror("write");
  close(fd);
  std::printf("\nPeak memory of one export (rise of the resident high-water mark, child process):\n");
  for (bool print : {false, true}) {
    const int sc = print ? 3 : 1;
    const double bitmap_kb =
        double(sc + std::nearbyint(sc * 3000.0)) * (sc + std::nearbyint(sc * 718.11023622)) * 3 / 1024;
    long cold = 0, warm = 0;
    if (!MeasurePeak(print, path, cold, warm)) {
      std::printf("  %s: measurement failed\n", Mode(print));
      continue;
    }
    std::printf("  %-6s bitmap %8.0f KiB | cold %8ld KiB = %.2f x | repeated %8ld KiB = %.2f x\n", Mode(print),
                bitmap_kb, cold, static_cast<double>(cold) / bitmap_kb, warm, static_cast<double>(warm) / bitmap_kb);
  }
  unlink(path);
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int qt_argc = 1;
  QGuiApplication app(qt_argc, argv);
  if (argc == 3 && std::strncmp(argv[1], "--peak-memory=", 14) == 0) {
    return PeakMemoryChild(argv[1][14] == '1', argv[2]);
  }
  Artwork() = std::make_shared<const std::string>(report::render::testing::CertificateArtworkJpeg());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Summary();
  return 0;
}
