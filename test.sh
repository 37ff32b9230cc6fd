#!/usr/bin/env bash
# ./test.sh              installs what is missing, builds, and runs every test.
# ./test.sh --sanitize   every test but the packaging ones under ASan and UBSan: the libraries,
#                        the fuzz corpora, the command lines, the widgets and the window program.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh

if [ "${1:-}" = "--sanitize" ]; then
  scripts/build.sh --sanitize
  cd build-asan
  # The programs run under the tests inherit these; leaks inside the system's libraries
  # are theirs, not ours (scripts/lsan.supp). Widgets run on the offscreen platform; the
  # tests that need a real X server (label x11) stay with the normal run.
  QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS="suppressions=$PWD/../scripts/lsan.supp:print_suppressions=0" \
    ctest --output-on-failure -L 'core|cli|fuzz|gui|app' -LE x11 -j"$(nproc)"
  exit 0
fi

scripts/build.sh
(
  cd build
  export QT_QPA_PLATFORM=offscreen
  ctest --output-on-failure -j"$(nproc)"
)

# A short run of every fuzz target over its corpus, when clang is there to build them.
if command -v clang++ >/dev/null 2>&1; then
  ./fuzz.sh "${KX_FUZZ_SECONDS:-30}"
fi
