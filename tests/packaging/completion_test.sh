#!/usr/bin/env bash
# The generated bash completion, asked as bash asks it on a Tab press.
#
#   completion_test.sh COMPLETION_DIR
set -uo pipefail
dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/reports" "$work/out folder"
touch "$work/report.json" "$work/notes.txt" "$work/names.txt"

failures=0
# check PROGRAM EXPECTED_WORDS_REGEX ABSENT_REGEX WORD...: completes the last WORD.
check() {
  local program=$1 expected=$2 absent=$3
  shift 3
  local reply
  reply=$(
    cd "$work" || exit 1
    . "$dir/$program"
    COMP_WORDS=("$program" "$@")
    COMP_CWORD=$#
    COMP_LINE="$program $*"
    "_kx_complete_${program//-/_}"
    printf '%s\n' "${COMPREPLY[@]}"
  )
  if ! grep -qxE -e "$expected" <<<"$reply"; then
    echo "FAIL: $program $* <Tab>: no '$expected' in: $(tr '\n' ' ' <<<"$reply")"
    failures=$((failures + 1))
  fi
  if [ -n "$absent" ] && grep -qxE -e "$absent" <<<"$reply"; then
    echo "FAIL: $program $* <Tab>: '$absent' offered: $(tr '\n' ' ' <<<"$reply")"
    failures=$((failures + 1))
  fi
}

#     program                    offered                absent              words
check report-pdf                 '--no-embed-fonts'     '--names'           --no-em
check report-pdf                 '--version'            ''                  --vers
check report-pdf                 'report.json'          'notes.txt'         ''
check report-pdf                 'reports'              ''                  rep
check report-pdf                 'notes.txt'            ''                  report.json -o ''
check report-pdf                 'print,copy'           'print,print'       x.json --permissions print,c
check report-pdf                 'annotate'             ''                  x.json --permissions a
check kestrolux-certificate-pdf  '--output-dir'         ''                  tok --names names.txt --output-
check kestrolux-certificate-pdf  'out folder'           'names.txt'         tok --names names.txt --output-dir ''
check kestrolux-certificate-pdf  'names.txt'            ''                  tok --names na
check kestrolux-certificate-pdf  '--embed-fonts'        ''                  "tok Ada" --emb

# Free-text values get no suggestions.
reply=$(. "$dir/report-pdf"; COMP_WORDS=(report-pdf x.json --title ""); COMP_CWORD=3; _kx_complete_report_pdf
        printf '%s\n' "${COMPREPLY[@]}")
if [ -n "$reply" ]; then
  echo "FAIL: --title <Tab> offered: $reply"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "completion: all checks passed"
[ "$failures" -eq 0 ]
