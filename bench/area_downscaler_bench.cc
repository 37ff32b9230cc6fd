// The picture reducer alone, at the print-optimised certificate's reduction
// (3000 x 2250 artwork drawn at 2872 x 2154) and at the screen's (after the
// decoder's 3/8 DCT reduction, 1125 x 844 to 957 x 718): a whole picture's
// source rows reduced across, then every output row composed, as the JPEG
// stream does it. The last argument: 0 the fastest loops this processor runs,
// 1 the portable ones.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "report/raster/area_downscaler.h"

namespace {

using kx::report::raster::AreaDownscaler;

void BM_ReducePicture(benchmark::State& state) {
  const int from_width = static_cast<int>(state.range(0));
  const int from_height = static_cast<int>(state.range(1));
  const int to_width = static_cast<int>(state.range(2));
  const int to_height = static_cast<int>(state.range(3));
  const int pixel_bytes = static_cast<int>(state.range(4));
  const auto kernel = state.range(5) == 0 ? AreaDownscaler::Kernel::kFastest : AreaDownscaler::Kernel::kPortable;
  const AreaDownscaler scaler(from_width, from_height, to_width, to_height, kernel);
  std::vector<std::uint8_t> row(std::size_t(from_width) * 3);
  for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(i * 37 + i / 7);
  const std::size_t reduced_row = std::size_t(to_width) * 3;
  const auto ring = static_cast<std::size_t>(scaler.max_rows());
  std::vector<std::uint32_t> reduced(reduced_row * ring);
  std::vector<std::uint8_t> out(std::size_t(to_width) * static_cast<std::size_t>(pixel_bytes));
  auto slot = [&](int r) { return reduced.data() + std::size_t(r) % ring * reduced_row; };
  for (auto _ : state) {
    int decoded = 0;
    for (int y = 0; y < to_height; ++y) {
      for (; decoded <= scaler.last_row(y); ++decoded) scaler.ReduceRow(row.data(), 3, slot(decoded));
      scaler.ComposeRow(y, slot, out.data(), pixel_bytes);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t{to_width} * to_height);
}
BENCHMARK(BM_ReducePicture)
    ->ArgsProduct({{3000}, {2250}, {2872}, {2154}, {3, 4}, {0, 1}})
    ->ArgsProduct({{1125}, {844}, {957}, {718}, {3}, {0, 1}})
    ->ArgsProduct({{640}, {480}, {37}, {29}, {3}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
