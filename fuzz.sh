#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for
# SECONDS (default 60) over a scratch copy of its seed corpus. Crashes are
# written to build-fuzz/crashes/; keep each one under fuzz/regressions/.
set -euo pipefail
seconds="${1:-60}"
root="$(cd "$(dirname "$0")" && pwd)"
build="$root/build-fuzz"

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKX_BUILD_FUZZ=ON -DKX_BUILD_GUI=OFF -DKX_BUILD_BENCH=OFF
cmake --build "$build" --target truetype_read_fuzzer truetype_pack_fuzzer cff_cid_keyed_fuzzer

mkdir -p "$build/crashes"
for target in truetype_read_fuzzer truetype_pack_fuzzer cff_cid_keyed_fuzzer; do
  kind=truetype
  [ "$target" = cff_cid_keyed_fuzzer ] && kind=cff
  work="$build/corpus/$target"
  mkdir -p "$work" "$root/fuzz/regressions/$kind"
  echo "== $target for ${seconds}s"
  "$build/fuzz/$target" "$work" "$root/fuzz/corpus/$kind" "$root/fuzz/regressions/$kind" \
    -dict="$root/fuzz/$kind.dict" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="$build/crashes/$target-" -print_final_stats=1
done
