// Pictures encoded on a second thread while the next band is painted: the same
// JPEG bytes as on one thread, and the same failures, with no thread left behind.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "pdf/jpeg_encode_thread.h"
#include "pdf/jpeg_encoder.h"
#include "pdf/pdf_error.h"
#include "pdf/pdf_export.h"
#include "tests/pdf/pdf_test_util.h"

namespace kx::pdf {
namespace {

using ::testing::HasSubstr;

// Paints a pattern that depends on the pixel's place in the whole bitmap, so a
// band painted over while it is being encoded, or encoded twice, changes the
// bytes. Throws on the `fail_at`-th call (from 1) when it is set.
class PatternPainter : public report::ViewPainter {
 public:
  enum class Failure { kNone, kRuntimeError, kBadAlloc };
  Failure failure = Failure::kNone;
  int fail_at = 0;
  int calls = 0;

  report::RealBounds GetRealBounds(const report::View& v) const override {
    return {v.abs_left, v.abs_top, v.abs_left + v.width, v.abs_top + v.height};
  }

  void Draw(const report::View&, report::RgbBitmap& b, double, double, double, double oy,
            report::FramePainting) override {
    ++calls;
    if (calls == fail_at && failure == Failure::kBadAlloc) throw std::bad_alloc();
    const long first_row = -std::lround(oy);
    for (int y = 0; y < b.height; ++y) {
      const auto row = static_cast<std::uint32_t>(first_row + y);
      // A runtime error half way down the band leaves its lower half white.
      if (calls == fail_at && failure == Failure::kRuntimeError && y == b.height / 2) {
        throw std::runtime_error("painting failed");
      }
      std::uint8_t* p = b.pixels + std::ptrdiff_t(y) * b.stride;
      for (int x = 0; x < b.width; ++x) {
        const std::uint32_t h = (static_cast<std::uint32_t>(x) * 2654435761u) ^ (row * 40503u);
        p[3 * x] = static_cast<std::uint8_t>(x + row);
        p[3 * x + 1] = static_cast<std::uint8_t>(h >> 13);
        p[3 * x + 2] = static_cast<std::uint8_t>((row / 16) * 37);
      }
    }
  }
};

// The threads of this process, from the kernel's own count.
int ThreadCount() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  }
  ADD_FAILURE() << "no thread count in /proc/self/status";
  return -1;
}

// The bytes of every image stream of a document written uncompressed.
std::string ImageBytes(const std::string& pdf) {
  std::string all;
  for (std::size_t at = pdf.find("/Subtype /Image"); at != std::string::npos; at = pdf.find("/Subtype /Image", at + 1)) {
    const std::size_t length_at = pdf.find("/Length ", at) + 8;
    const std::size_t length = std::stoul(pdf.substr(length_at));
    const std::size_t data = pdf.find(">>\r\nstream\r\n", at) + 12;
    all += pdf.substr(data, length);
  }
  return all;
}

struct ExportRun {
  bool ok = false;
  std::string error;
  std::string images;
  std::string pdf;
};

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class EncodeThreadExportTest : public ::testing::Test {
 protected:
  EncodeThreadExportTest() : report_(test::MakeReport()) {
    // 250 x 160 report pixels at three bitmap pixels each: 753 x 483 pixels.
    auto& view = test::AddView<report::GenericView>(*report_, 0, 5, 5, 250, 160);
    view.name = "Pattern";
    report_->PrepareReport();
  }

  ExportRun Export(bool second_thread, int band_rows) {
    PdfExport exporter;
    exporter.settings().compressed = false;
    exporter.settings().print_optimized = true;
    exporter.painter = &painter_;
    exporter.images().set_band_rows(band_rows);
    exporter.images().set_encode_on_second_thread(second_thread);
    test::Quiet(exporter);
    std::ostringstream out;
    exporter.filter().stream = &out;
    ExportRun run;
    report::ExportEnvironment env;
    env.show_error = [&](const std::string&, const std::string& text) { run.error = text; };
    painter_.calls = 0;
    run.ok = report::ExportReport(*report_, exporter, env);
    run.pdf = out.str();
    run.images = ImageBytes(run.pdf);
    return run;
  }

  std::unique_ptr<report::Report> report_;
  PatternPainter painter_;
};

class EncodeThreadBandsTest : public EncodeThreadExportTest, public ::testing::WithParamInterface<int> {};

TEST_P(EncodeThreadBandsTest, SameBytesAsOneThreadAndAsOneBitmap) {
  const ExportRun whole = Export(false, 0);
  ASSERT_TRUE(whole.ok) << whole.error;
  ASSERT_GT(whole.images.size(), 10000u);
  const ExportRun one_thread = Export(false, GetParam());
  const ExportRun two_threads = Export(true, GetParam());
  ASSERT_TRUE(one_thread.ok) << one_thread.error;
  ASSERT_TRUE(two_threads.ok) << two_threads.error;
  EXPECT_TRUE(one_thread.images == whole.images);
  EXPECT_TRUE(two_threads.images == whole.images);
  EXPECT_GE(painter_.calls, 483 / GetParam());
}

// One row, a few rows, the default band, a band that does not divide the height,
// and a band as high as the bitmap (nothing to overlap).
INSTANTIATE_TEST_SUITE_P(BandRows, EncodeThreadBandsTest, ::testing::Values(1, 5, 32, 100, 483));

// A painter that fails half way would leave a picture cut short that looks painted: the
// export fails, naming the view and the reason, on both roads, leaves no thread behind,
// and the road is usable again afterwards.
struct PainterFailureCase {
  const char* name;
  PatternPainter::Failure failure;
  const char* message;
};

class PainterFailureTest : public EncodeThreadExportTest, public ::testing::WithParamInterface<PainterFailureCase> {};

TEST_P(PainterFailureTest, FailsTheExportOnBothRoadsAndLeavesNoThread) {
  const int threads_before = ThreadCount();
  painter_.failure = GetParam().failure;
  for (const bool second_thread : {false, true}) {
    SCOPED_TRACE(second_thread);
    painter_.fail_at = 6;
    const ExportRun run = Export(second_thread, 16);
    EXPECT_FALSE(run.ok);
    EXPECT_THAT(run.error, HasSubstr(GetParam().message));
    EXPECT_TRUE(run.images.empty());
    EXPECT_EQ(painter_.calls, 6);  // no band painted after the failure
    EXPECT_EQ(ThreadCount(), threads_before);
  }
  painter_.failure = PatternPainter::Failure::kNone;
  const ExportRun again = Export(true, 16);
  ASSERT_TRUE(again.ok) << again.error;
  EXPECT_TRUE(again.images == Export(false, 16).images);
}

INSTANTIATE_TEST_SUITE_P(
    PartWay, PainterFailureTest,
    ::testing::Values(PainterFailureCase{"RuntimeError", PatternPainter::Failure::kRuntimeError,
                                         "View \"Pattern\" could not be painted: painting failed"},
                      PainterFailureCase{"OutOfMemory", PatternPainter::Failure::kBadAlloc,
                                         "Not enough memory to paint view \"Pattern\""}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// An image's fingerprint is taken on another thread when the encoding had one: a
// picture repeated on the page is still found and stored once.
TEST_F(EncodeThreadExportTest, RepeatedPictureIsStoredOnceOnBothRoads) {
  test::AddView<report::GenericView>(*report_, 0, 5, 5, 250, 160).name = "Twin";  // the same pixels
  test::AddView<report::GenericView>(*report_, 0, 5, 5, 251, 160).name = "Wider";  // one column more
  report_->PrepareReport();
  for (const bool second_thread : {false, true}) {
    SCOPED_TRACE(second_thread);
    const ExportRun run = Export(second_thread, 16);
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_EQ(Count(run.pdf, "/Subtype /Image"), 2);
    EXPECT_EQ(Count(run.pdf, "/Im0 Do"), 2);
    EXPECT_EQ(Count(run.pdf, "/Im1 Do"), 1);
  }
}

TEST(EncodeThreadDefaultTest, FollowsTheCoresUntilAProgramSetsIt) {
  const bool machine = std::thread::hardware_concurrency() > 1;
  EXPECT_EQ(EncodeOnSecondThreadByDefault(), machine);  // nothing in this program sets it before
  EXPECT_EQ(PdfExport().images().encode_on_second_thread(), machine);
  SetEncodeOnSecondThreadByDefault(!machine);
  EXPECT_EQ(PdfExport().images().encode_on_second_thread(), !machine);
  SetEncodeOnSecondThreadByDefault(machine);
  EXPECT_EQ(PdfExport().images().encode_on_second_thread(), machine);
}

// ---- the encode thread on its own ---------------------------------------------------

std::vector<std::uint8_t> Gray(int width, int rows) { return std::vector<std::uint8_t>(std::size_t(width) * 3 * rows, 128); }

std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const PdfError& e) {
    return e.what();
  }
  return "(no PdfError)";
}

TEST(JpegEncodeThreadTest, EncoderErrorReachesTheCallerWithTheSameMessage) {
  const auto rows = Gray(16, 8);
  // Rows before Start: libjpeg refuses them.
  JpegBuffer direct_buffer;
  JpegEncoder direct(direct_buffer);
  const std::string expected = MessageOf([&] { direct.WriteRows(rows.data(), 8, 48); });
  ASSERT_THAT(expected, HasSubstr("The image could not be encoded as JPEG: "));

  const int threads_before = ThreadCount();
  {
    JpegBuffer buffer;
    JpegEncoder encoder(buffer);
    JpegEncodeThread thread(encoder, 1);
    EXPECT_EQ(ThreadCount(), threads_before + 1);
    thread.Encode(rows.data(), 8, 48);  // fails on the thread
    // The next band, or the close, gives the error.
    EXPECT_EQ(MessageOf([&] { thread.Encode(rows.data(), 8, 48); }), expected);
    EXPECT_EQ(MessageOf([&] { thread.Close(); }), expected);
  }
  EXPECT_EQ(ThreadCount(), threads_before);
}

TEST(JpegEncodeThreadTest, DroppedWithABandInHandStopsAndJoins) {
  const int threads_before = ThreadCount();
  const auto rows = Gray(64, 16);
  JpegBuffer buffer;
  JpegEncoder encoder(buffer);
  encoder.Start(64, 64, 90);
  {
    JpegEncodeThread thread(encoder, 1);
    thread.Encode(rows.data(), 16, 64 * 3);
    thread.Encode(rows.data(), 16, 64 * 3);
  }  // as when painting throws: no Close
  EXPECT_EQ(ThreadCount(), threads_before);
}

class JpegEncodeThreadDepthTest : public ::testing::TestWithParam<int> {};

TEST_P(JpegEncodeThreadDepthTest, SameStreamAsOneThread) {
  auto encode = [](bool threaded) {
    std::vector<std::uint8_t> rows(std::size_t(40) * 3 * 30);
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint8_t>(i * 7 + i / 120);
    JpegBuffer buffer;
    JpegEncoder encoder(buffer);
    encoder.Start(40, 90, 90);
    std::optional<JpegEncodeThread> thread;
    if (threaded) thread.emplace(encoder, GetParam());
    for (int band = 0; band < 3; ++band) {
      if (thread) {
        thread->Encode(rows.data() + 120 * band, 30 - band, 120);
      } else {
        encoder.WriteRows(rows.data() + 120 * band, 30 - band, 120);
      }
    }
    if (thread) thread->Close();
    encoder.WriteRows(rows.data(), 3, 120);  // the encoder is the caller's again
    encoder.Finish();
    return std::string(buffer.view());
  };
  const std::string one = encode(false);
  EXPECT_GT(one.size(), 1000u);
  EXPECT_EQ(one.substr(0, 2), "\xFF\xD8");
  EXPECT_TRUE(encode(true) == one);
}

// Bands in flight: one (two buffers), a few, more than there are bands.
INSTANTIATE_TEST_SUITE_P(InFlight, JpegEncodeThreadDepthTest, ::testing::Values(1, 2, 5));

}  // namespace
}  // namespace kx::pdf
