#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for
# SECONDS (default 60) over a scratch copy of its seed corpus. Crashes are
# written to build-fuzz/crashes/; keep each one under fuzz/regressions/KIND/,
# where the replay tests of the normal build pick it up.
set -euo pipefail
seconds="${1:-60}"
root="$(cd "$(dirname "$0")" && pwd)"
build="$root/build-fuzz"

# target:kind (corpus/KIND, regressions/KIND, KIND.dict when there is one)
targets=(truetype_read_fuzzer:truetype truetype_pack_fuzzer:truetype cff_cid_keyed_fuzzer:cff
         report_json_fuzzer:report base64_fuzzer:base64 page_range_fuzzer:page_range
         ini_settings_fuzzer:ini code128_fuzzer:code128 data_file_fuzzer:data_file)

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKX_BUILD_FUZZ=ON -DKX_BUILD_GUI=OFF -DKX_BUILD_BENCH=OFF -DKX_WERROR="${KX_WERROR:-OFF}"
cmake --build "$build" --target "${targets[@]%%:*}"

mkdir -p "$build/crashes"
for entry in "${targets[@]}"; do
  target="${entry%%:*}"
  kind="${entry#*:}"
  work="$build/corpus/$target"
  mkdir -p "$work" "$root/fuzz/regressions/$kind"
  dict=()
  [ -f "$root/fuzz/$kind.dict" ] && dict=(-dict="$root/fuzz/$kind.dict")
  echo "== $target for ${seconds}s"
  "$build/fuzz/$target" "$work" "$root/fuzz/corpus/$kind" "$root/fuzz/regressions/$kind" \
    "${dict[@]}" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="$build/crashes/$target-" -print_final_stats=1
done
