#!/usr/bin/env bash
# build.sh [--sanitize]: configures and builds into build/ (or build-asan/: the core
# libraries, the command-line programs and their tests, under ASan and UBSan).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
args=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
targets=()
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  args+=(-DKX_SANITIZE=ON -DKX_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
  # The window program and the widget tests stay out: they add build time, not checks.
  targets=(--target platform_tests report_tests pdf_security_tests pdf_truetype_tests pdf_tests pdf_fonts_tests
           cli_tests report-pdf kestrolux-certificate-pdf)
fi
# ccache, where present, lets several checkouts of the tree share their compiles.
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" "${args[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
