#!/usr/bin/env bash
# ./run.sh: installs what is missing, builds, and runs the tool.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh
out="$PWD/build/sample-vector.pdf"
build/app/report-pdf tests/fixtures/report/vector_sample.json -o "$out"
echo "Wrote a sample vector document: $out"
