#!/usr/bin/env bash
# certificate_bench.sh [BUILD_DIR]: the certificate command line as a whole process
# against the floor of its work (bench/certificate_floor.cpp), side by side in one
# hyperfine run, then a batch of 1,000 names (with --jobs 1 and --jobs 2 when the
# program has --jobs; both once more into a tmpfs folder, where closing a file
# waits for no disk), then 10,000 names with --jobs 2 once. Prints the times, the
# ratios to the floor, the --jobs 2 throughput against --jobs 1, and peak RSS of
# 1,000 against 10,000 names.
# In the same run: report-pdf on the documented example against the floor of its
# picture (the same floor program given the example's picture and sizes), report-pdf
# on a hatched bar code (which loads its Qt painter module), and for reference fontconfig's
# own fc-match finding the example's font.
#
# The machine may be shared: only the ratios of one run mean much, and even they
# move with the load. KX_BENCH_RUNS (default 30) and KX_BATCH_RUNS (default 3)
# set the number of runs; KX_BATCH_NAMES (default 1000) and KX_LARGE_NAMES
# (default 10000, 0 leaves that run out) the batch sizes.
set -euo pipefail
build=$(cd "${1:-$(dirname "$0")/../build}" && pwd)
cli=$build/app/kestrolux-certificate-pdf
report_pdf=$build/app/report-pdf
floor=$build/bench/kx-certificate-floor
example=$(cd "$(dirname "$0")/../docs/examples" && pwd)
# The example's picture view: its 450 x 600 picture drawn at 958 x 718 pixels in a
# page bitmap of 3001 x 719 (the image report-pdf writes; see its /Width, /Height).
example_sizes="3001 719 958 718"
for tool in hyperfine python3 /usr/bin/time fc-match; do
  command -v "$tool" >/dev/null || { echo "certificate_bench.sh: $tool is missing" >&2; exit 1; }
done
for program in "$cli" "$report_pdf" "$floor"; do
  [ -x "$program" ] || { echo "certificate_bench.sh: $program is not built" >&2; exit 1; }
done
token=$(sed -n 's/^KESTROLUX_LAUNCH_TOKEN:[A-Z]*=//p' "$build/CMakeCache.txt")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=${KX_BENCH_RUNS:-30}
batch_runs=${KX_BATCH_RUNS:-3}
batch_names=${KX_BATCH_NAMES:-1000}
large_names=${KX_LARGE_NAMES:-10000}

# ---- one certificate ------------------------------------------------------------
cat >"$work/code.json" <<'JSON'
{"name": "Code", "pages": [{"objects": [
  {"kind": "bar_code", "name": "Code", "left": 20, "top": 20, "width": 300, "height": 80, "text": "KX-1",
   "color": "clSilver", "brush_style": "cross"},
  {"kind": "memo", "left": 20, "top": 110, "width": 300, "height": 30, "text": "KX-1", "font": {"name": "Arial", "size": 14}}]}]}
JSON
load_one=$(cut -d' ' -f1-3 /proc/loadavg)
hyperfine -N --style basic --warmup 3 --runs "$runs" --export-json "$work/one.json" \
  -n floor "$floor $work/floor.jpg" \
  -n certificate "$cli '$token Ada Lovelace' -o $work/one.pdf" \
  -n help "$cli --help" \
  -n report-floor "$floor $work/report-floor.jpg $example/background.jpg $example_sizes" \
  -n report-pdf "$report_pdf $example/hello.json -o $work/hello.pdf" \
  -n report-pdf-qt "$report_pdf $work/code.json -o $work/code.pdf" \
  -n fc-match "fc-match Arial:bold" >&2

peak_kib() {  # the highest of five runs' peak resident sets, in KiB
  local top=0 kib
  for _ in 1 2 3 4 5; do
    /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1
    kib=$(tail -n 1 "$work/rss")
    [ "$kib" -gt "$top" ] && top=$kib
  done
  echo "$top"
}
floor_rss=$(peak_kib "$floor" "$work/floor.jpg")
one_rss=$(peak_kib "$cli" "$token Ada Lovelace" -o "$work/one.pdf")
# shellcheck disable=SC2086  # the sizes are four words
report_floor_rss=$(peak_kib "$floor" "$work/report-floor.jpg" "$example/background.jpg" $example_sizes)
report_rss=$(peak_kib "$report_pdf" "$example/hello.json" -o "$work/hello.pdf")

# ---- a batch of 1,000 names, then 10,000 ---------------------------------------------
names_file() {  # names_file COUNT FILE
  python3 -c 'import sys
for i in range(int(sys.argv[1])): print(f"Recipient Number {i + 1:05d}")' "$1" >"$2"
}
names_file "$batch_names" "$work/names.txt"
# A tmpfs folder, where the file system's flush of each certificate costs no disk wait.
shm=""
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  shm=$(mktemp -d /dev/shm/kx-bench.XXXXXX)
  trap 'rm -rf "$work" "$shm"' EXIT
fi
batch=(-n "batch" "$cli $token --names $work/names.txt --output-dir $work/out")
jobs=0
# Read whole first: grep -q leaving early would break the pipe under pipefail.
help_text=$("$cli" --help 2>/dev/null || true)
if grep -q -- '--jobs' <<<"$help_text"; then
  jobs=1
  batch=(-n "batch --jobs 1" "$cli $token --names $work/names.txt --output-dir $work/out --jobs 1"
         -n "batch --jobs 2" "$cli $token --names $work/names.txt --output-dir $work/out --jobs 2")
  if [ -n "$shm" ]; then
    batch+=(-n "batch --jobs 1, tmpfs" "$cli $token --names $work/names.txt --output-dir $shm/out --jobs 1"
            -n "batch --jobs 2, tmpfs" "$cli $token --names $work/names.txt --output-dir $shm/out --jobs 2")
  fi
fi
load_batch=$(cut -d' ' -f1-3 /proc/loadavg)
hyperfine -N --style basic --runs "$batch_runs" \
  --prepare "sh -c 'rm -rf $work/out ${shm:+$shm/out} && mkdir $work/out ${shm:+$shm/out}'" \
  --export-json "$work/batch.json" "${batch[@]}" >&2

wall_kib() {  # one run: wall seconds and peak resident set in KiB of the largest process
  /usr/bin/time -f '%e %M' -o "$work/rss" "$@" >/dev/null 2>&1
  tail -n 1 "$work/rss"
}
fresh_out() { rm -rf "$work/out" && mkdir "$work/out"; }
jobs_arg=()
[ "$jobs" = 1 ] && jobs_arg=(--jobs 2)
fresh_out
read -r _ batch_rss < <(wall_kib "$cli" "$token" --names "$work/names.txt" --output-dir "$work/out" "${jobs_arg[@]}")
large_wall=0 large_rss=0
if [ "$large_names" -gt 0 ]; then
  names_file "$large_names" "$work/large.txt"
  fresh_out
  load_large=$(cut -d' ' -f1-3 /proc/loadavg)
  read -r large_wall large_rss < <(wall_kib "$cli" "$token" --names "$work/large.txt" --output-dir "$work/out" \
                                   "${jobs_arg[@]}")
  written=$(find "$work/out" -name '*.pdf' | wc -l)
  [ "$written" -eq "$large_names" ] || echo "certificate_bench.sh: $written of $large_names written" >&2
  rm -rf "$work/out"
fi

# ---- the figures --------------------------------------------------------------------
echo "Load average (1, 5, 15 min) at the start of the single runs: $load_one; of the batch: $load_batch;" \
     "of the large batch: ${load_large:-not run}; at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$work/one.json" "$work/batch.json" "$floor_rss" "$one_rss" "$batch_rss" "$report_floor_rss" "$report_rss" \
  "$batch_names" "$large_names" "$large_wall" "$large_rss" "$jobs" <<'PY'
import json, sys
one = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
batch = json.load(open(sys.argv[2]))["results"]
floor_rss, one_rss, batch_rss, report_floor_rss, report_rss = (int(v) for v in sys.argv[3:8])
batch_names, large_names = int(sys.argv[8]), int(sys.argv[9])
large_wall, large_rss, jobs = float(sys.argv[10]), int(sys.argv[11]), sys.argv[12] == "1"
floor = one["floor"]
f_mean, f_med = floor["mean"], floor["median"]
def ms(r): return f'{r["mean"] * 1e3:7.1f} ms mean, {r["median"] * 1e3:7.1f} ms median (sd {r["stddev"] * 1e3:.1f})'
def cpu(r): return r["user"] + r["system"]
print("One run, side by side (hyperfine; ratios to the floor of the same run):")
print(f'  floor (decode + place + encode)   {ms(floor)}, CPU {cpu(floor) * 1e3:.1f} ms')
for name in ("certificate", "help"):
    r = one[name]
    print(f'  {name:<33} {ms(r)}, CPU {cpu(r) * 1e3:.1f} ms   '
          f'x{r["mean"] / f_mean:.2f} mean, x{r["median"] / f_med:.2f} median, x{cpu(r) / cpu(floor):.2f} CPU')
rf, rp = one["report-floor"], one["report-pdf"]
print(f'  report-pdf floor (its picture)    {ms(rf)}, CPU {cpu(rf) * 1e3:.1f} ms')
print(f'  report-pdf docs/examples/hello    {ms(rp)}, CPU {cpu(rp) * 1e3:.1f} ms   '
      f'x{rp["mean"] / rf["mean"]:.2f} mean, x{rp["median"] / rf["median"]:.2f} median, x{cpu(rp) / cpu(rf):.2f} CPU '
      f'of its floor')
rq = one["report-pdf-qt"]
print(f'  report-pdf hatched (loads Qt)     {ms(rq)}, CPU {cpu(rq) * 1e3:.1f} ms   '
      f'x{rq["mean"] / rp["mean"]:.2f} of report-pdf on the example')
fc = one["fc-match"]
print(f'  fc-match Arial:bold (reference)   {ms(fc)}, CPU {cpu(fc) * 1e3:.1f} ms   '
      f'x{fc["mean"] / rf["mean"]:.2f} of the report-pdf floor: fontconfig\'s start and one match, which any text needs')
print("  (on a busy machine wall time is mostly waiting for a core; the CPU ratio shows the work)")
print(f"Peak RSS (highest of 5): floor {floor_rss / 1024:.1f} MiB, certificate {one_rss / 1024:.1f} MiB; "
      f"report-pdf floor {report_floor_rss / 1024:.1f} MiB, report-pdf {report_rss / 1024:.1f} MiB")
print(f"Batch of {batch_names} names (ratios to the floor of the single runs above):")
for r in batch:
    per = r["mean"] / batch_names
    print(f'  {r["command"]:<33} {r["mean"]:6.2f} s, {per * 1e3:6.2f} ms per certificate   x{per / f_mean:.3f} of the floor, '
          f'CPU {cpu(r) / batch_names * 1e3:.2f} ms per certificate (x{cpu(r) / batch_names / cpu(floor):.3f})')
if len(batch) >= 2 and jobs:
    print(f'  --jobs 2 throughput: x{batch[0]["mean"] / batch[1]["mean"]:.2f} of --jobs 1', end="")
    if len(batch) == 4:
        print(f'; into tmpfs x{batch[2]["mean"] / batch[3]["mean"]:.2f} (no disk flush to overlap)', end="")
    print()
label = "--jobs 2" if jobs else "one process"
print(f"Peak RSS of the largest process ({label}): {batch_names} names {batch_rss / 1024:.1f} MiB", end="")
if large_names > 0:
    print(f", {large_names} names {large_rss / 1024:.1f} MiB (x{large_rss / batch_rss:.2f})")
    print(f"{large_names} names ({label}, one run): {large_wall:.1f} s wall, "
          f"{large_wall / large_names * 1e3:.2f} ms per certificate")
else:
    print()
PY
