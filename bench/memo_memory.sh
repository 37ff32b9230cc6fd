#!/usr/bin/env bash
# Peak memory of report-pdf for one memo of N MB of wrapped text, against N.
#
#   bench/memo_memory.sh [build/app/report-pdf] [sizes in MB...]   (default: 5 10 25 50)
#
# Prints, per size, the text's bytes, the peak resident set (/usr/bin/time -v), the
# ratio of the two and the processor time. Layout memory is linear when the ratio stays flat.
set -euo pipefail
program=${1:-build/app/report-pdf}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(5 10 25 50)
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (package time)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%8s %12s %12s %8s %10s\n' "text MB" "text bytes" "peak KiB" "factor" "CPU s"
for mb in "${sizes[@]}"; do
  # Words of 2 to 9 letters and spaces, no line break: one paragraph the layout must wrap.
  python3 - "$mb" "$work/memo.json" <<'PY'
import json, random, sys
size = int(sys.argv[1]) * 1000 * 1000
random.seed(7)
words = ["".join(random.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(random.randint(2, 9)))
         for _ in range(5000)]
parts, total = [], 0
while total < size:
    w = random.choice(words) + " "
    parts.append(w)
    total += len(w)
text = "".join(parts)[:size]
report = {"name": "Memo", "pages": [{"objects": [{"kind": "memo", "left": 20, "top": 20, "width": 700,
          "height": 500, "font": {"name": "Arial", "height": -13}, "text": text}]}]}
json.dump(report, open(sys.argv[2], "w"))
PY
  bytes=$(python3 -c "import json,sys; print(len(json.load(open(sys.argv[1]))['pages'][0]['objects'][0]['text']))" "$work/memo.json")
  /usr/bin/time -v "$program" "$work/memo.json" -o "$work/memo.pdf" 2>"$work/time" >/dev/null
  peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
  # Processor time, not wall time: a shared machine stretches the latter.
  cpu=$(awk -F': ' '/User time/ {u = $2} /System time/ {s = $2} END {printf "%.2f", u + s}' "$work/time")
  factor=$(awk -v p="$peak" -v b="$bytes" 'BEGIN {printf "%.1f", p * 1024 / b}')
  printf '%8s %12s %12s %8s %10s\n' "$mb" "$bytes" "$peak" "$factor" "$cpu"
done
