// What the certificate command line does at every start before any certificate: read
// the launch token's settings and load the built-in template.

#include <benchmark/benchmark.h>

#include <string>

#include "app/launch/ini_settings_reader.h"
#ifdef KX_HAVE_CERTIFICATE_DATA
#include "certificate/certificate_template.h"
#endif

namespace {

void BM_IniTypicalFile(benchmark::State& state) {
  const std::string file = "[General]\nlaunch_token=k7q2m9x4w1r8t5z3\nother=\"some text, quoted\"\n";
  for (auto _ : state) benchmark::DoNotOptimize(kx::app::ReadIniGeneralValue(file, "launch_token"));
}
BENCHMARK(BM_IniTypicalFile);

// The largest file read (4 MiB), made of what costs most: section lines without a ']'
// and key lines; the time must grow with the size, not its square.
void BM_IniLargestFile(benchmark::State& state) {
  std::string file;
  while (file.size() < (std::size_t(4) << 20) - 64) file += state.range(0) == 0 ? "[\n" : "launch_token=a\\x61\"b\"\n";
  for (auto _ : state) benchmark::DoNotOptimize(kx::app::ReadIniGeneralValue(file, "launch_token"));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_IniLargestFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

#ifdef KX_HAVE_CERTIFICATE_DATA
void BM_LoadBuiltInTemplate(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(kx::certificate::LoadCertificateTemplate());
}
BENCHMARK(BM_LoadBuiltInTemplate)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
