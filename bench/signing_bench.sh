#!/usr/bin/env bash
# signing_bench.sh [BUILD_DIR]: what signing costs. One certificate as a whole process,
# unsigned, signed with RSA-2048 and signed with ECDSA P-256, side by side in one
# hyperfine run; then a batch of names (--jobs 1) the same three ways, for the cost per
# certificate once the identity is loaded. The identities come from a throwaway
# authority (tests/fixtures/security/make_identities.sh).
# KX_BENCH_RUNS (default 30), KX_BATCH_RUNS (default 3) and KX_BATCH_NAMES (default 200).
set -euo pipefail
build=$(cd "${1:-$(dirname "$0")/../build}" && pwd)
cli=$build/app/kestrolux-certificate-pdf
here=$(cd "$(dirname "$0")" && pwd)
command -v hyperfine >/dev/null || { echo "signing_bench.sh: hyperfine is missing" >&2; exit 1; }
[ -x "$cli" ] || { echo "signing_bench.sh: $cli is not built" >&2; exit 1; }
token=$(sed -n 's/^KESTROLUX_LAUNCH_TOKEN:[A-Z]*=//p' "$build/CMakeCache.txt")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=${KX_BENCH_RUNS:-30}
batch_runs=${KX_BATCH_RUNS:-3}
batch_names=${KX_BATCH_NAMES:-200}

mkdir "$work/ids"
bash "$here/../tests/fixtures/security/make_identities.sh" "$work/ids" >/dev/null
sign() { echo "--sign $work/ids/$1.p12 --sign-password-file $work/ids/password.txt"; }

echo "== one certificate, whole process"
hyperfine -N --warmup 3 --runs "$runs" --export-markdown "$work/one.md" \
  -n unsigned "$cli '$token Jane Example' -o $work/one.pdf" \
  -n rsa-2048 "$cli '$token Jane Example' -o $work/one.pdf $(sign rsa)" \
  -n ecdsa-p256 "$cli '$token Jane Example' -o $work/one.pdf $(sign ec)" >/dev/null
cat "$work/one.md"

python3 -c "import sys; [print(f'Name {i}') for i in range(int(sys.argv[1]))]" "$batch_names" > "$work/names.txt"
echo
echo "== $batch_names names, --jobs 1"
batch() {
  echo "rm -rf $work/out && mkdir $work/out && $cli $token --names $work/names.txt --output-dir $work/out --jobs 1 $*"
}
hyperfine --runs "$batch_runs" --export-markdown "$work/batch.md" \
  -n unsigned "$(batch)" -n rsa-2048 "$(batch "$(sign rsa)")" -n ecdsa-p256 "$(batch "$(sign ec)")" >/dev/null
cat "$work/batch.md"
