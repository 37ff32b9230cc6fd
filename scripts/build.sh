#!/usr/bin/env bash
# build.sh [--sanitize]: configures and builds into build/ (or build-asan/: every
# program and test under ASan and UBSan, without the benchmarks).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
args=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  args+=(-DKX_SANITIZE=ON -DKX_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
fi
# ccache, where present, lets several checkouts of the tree share their compiles.
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# KX_WERROR=ON in the environment (CI sets it) turns every warning into an error.
args+=(-DKX_WERROR="${KX_WERROR:-OFF}")
cmake -S . -B "$dir" "${args[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)"
