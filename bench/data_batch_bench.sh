#!/usr/bin/env bash
# data_batch_bench.sh [BUILD_DIR]: certificates per second from a template and a data
# file (docs/examples/course.json with KX_BATCH_ROWS rows like course.csv's, one in five
# of them Japanese, whose CJK face is the costly one to subset; and as many rows of the
# Latin-script three alone), with --jobs 1 and --jobs 2, beside the built-in
# certificate's batch of as many names, in one hyperfine run. KX_BATCH_RUNS (default 5)
# and KX_BATCH_ROWS (default 200).
set -euo pipefail
build=$(cd "${1:-$(dirname "$0")/../build}" && pwd)
cli=$build/app/kestrolux-certificate-pdf
examples=$(cd "$(dirname "$0")/../docs/examples" && pwd)
command -v hyperfine >/dev/null || { echo "data_batch_bench.sh: hyperfine is missing" >&2; exit 1; }
[ -x "$cli" ] || { echo "data_batch_bench.sh: $cli is not built" >&2; exit 1; }
token=$(sed -n 's/^KESTROLUX_LAUNCH_TOKEN:[A-Z]*=//p' "$build/CMakeCache.txt")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=${KX_BATCH_RUNS:-5}
rows=${KX_BATCH_ROWS:-200}

# The example's five rows over and over, each with its own serial number and link.
python3 - "$examples/course.csv" "$rows" "$work" <<'PY'
import csv, sys
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    records = list(csv.DictReader(f))
count, work = int(sys.argv[2]), sys.argv[3]
for file, chosen in (('rows.csv', records), ('latin.csv', records[:3])):
    with open(f'{work}/{file}', 'w', newline='', encoding='utf-8') as out:
        writer = csv.DictWriter(out, fieldnames=list(records[0].keys()))
        writer.writeheader()
        for i in range(count):
            row = dict(chosen[i % len(chosen)])
            row['name'] = f"{row['name']} {i}"
            row['serial'] = f"KX-2026-{i + 1:05d}"
            row['url'] = f"https://certificates.example.org/verify/{row['serial']}"
            writer.writerow(row)
with open(f'{work}/names.txt', 'w', encoding='utf-8') as names:
    names.writelines(f'Name {i}\n' for i in range(count))
PY

run() { echo "rm -rf $work/out && mkdir $work/out && $cli $token --output-dir $work/out $*"; }
hyperfine --warmup 1 --runs "$runs" --export-json "$work/batch.json" --export-markdown "$work/batch.md" \
  -n "built-in, names, --jobs 1" "$(run --names "$work/names.txt" --jobs 1)" \
  -n "built-in, names, --jobs 2" "$(run --names "$work/names.txt" --jobs 2)" \
  -n "template, data, --jobs 1" "$(run --data "$work/rows.csv" --template "$examples/course.json" --jobs 1)" \
  -n "template, data, --jobs 2" "$(run --data "$work/rows.csv" --template "$examples/course.json" --jobs 2)" \
  -n "template, Latin rows, --jobs 1" "$(run --data "$work/latin.csv" --template "$examples/course.json" --jobs 1)" \
  -n "template, Latin rows, --jobs 2" "$(run --data "$work/latin.csv" --template "$examples/course.json" --jobs 2)" \
  >/dev/null
cat "$work/batch.md"
echo
python3 - "$work/batch.json" "$rows" <<'PY'
import json, sys
rows = int(sys.argv[2])
for r in json.load(open(sys.argv[1]))['results']:
    print(f"{r['command']:32s} {rows / r['mean']:7.1f} certificates/s  ({1000 * r['mean'] / rows:.2f} ms each)")
PY
