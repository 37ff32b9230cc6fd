// The picture enlarger alone, at report-pdf's documented example (its 600 x 450
// picture drawn at 958 x 718) and at twice a certificate-sized picture: every
// output row composed from its two source rows, as the JPEG stream does it.
// The last argument is the output's bytes per pixel.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "report/raster/bilinear_upscaler.h"

namespace {

using kx::report::raster::BilinearUpscaler;

void BM_EnlargePicture(benchmark::State& state) {
  const int from_width = static_cast<int>(state.range(0));
  const int from_height = static_cast<int>(state.range(1));
  const int to_width = static_cast<int>(state.range(2));
  const int to_height = static_cast<int>(state.range(3));
  const int pixel_bytes = static_cast<int>(state.range(4));
  const BilinearUpscaler scaler(from_width, from_height, to_width, to_height);
  std::vector<std::uint8_t> rows(std::size_t(from_width) * 3 * 2);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint8_t>(i * 37 + i / 7);
  const std::uint8_t* top = rows.data();
  const std::uint8_t* bottom = rows.data() + rows.size() / 2;
  std::vector<std::uint8_t> out(std::size_t(to_width) * static_cast<std::size_t>(pixel_bytes));
  for (auto _ : state) {
    for (int y = 0; y < to_height; ++y) {
      scaler.ComposeRow(y, top, bottom, out.data(), pixel_bytes);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t{to_width} * to_height);
}
BENCHMARK(BM_EnlargePicture)
    ->ArgsProduct({{600}, {450}, {958}, {718}, {3, 4}})
    ->ArgsProduct({{1500}, {1125}, {3000}, {2250}, {3}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
