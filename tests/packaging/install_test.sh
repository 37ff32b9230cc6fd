#!/usr/bin/env bash
# `cmake --install` into a scratch prefix, then the desktop's validators on what it put
# there, the manual pages through man and groff, and the installed programs run from it.
#
#   install_test.sh BUILD_DIR SOURCE_DIR VERSION      (exit 77: skipped, a tool is missing)
set -uo pipefail
build=$(cd "$1" && pwd) source=$(cd "$2" && pwd) version=$3
. "$(dirname "$0")/common.sh"
need_tools cmake desktop-file-validate appstreamcli man groff pdffonts pdftotext qpdf

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAIL: cmake --install"
  exit 1
fi
check_tree "$prefix"

app_id=org.kestrolux.Certificate
if ! out=$(desktop-file-validate "$prefix/share/applications/$app_id.desktop" 2>&1) || [ -n "$out" ]; then
  fail "desktop-file-validate: $out"
fi
if ! out=$(appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$app_id.metainfo.xml" 2>&1); then
  fail "appstreamcli validate: $out"
fi

# Every manual page renders without a warning and says what the issue asks of it.
for page in "$prefix"/share/man/man1/*.1.gz; do
  name=$(basename "$page" .1.gz)
  if ! warnings=$(zcat "$page" | groff -ww -man -z 2>&1) || [ -n "$warnings" ]; then
    fail "groff -ww on $name: $warnings"
  fi
  if ! text=$(LC_ALL=C.UTF-8 MANWIDTH=200 MAN_KEEP_FORMATTING= man -l "$page" 2>"$work/man.err") || [ -s "$work/man.err" ]; then
    fail "man -l $name: $(cat "$work/man.err")"
  fi
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" FILES EXAMPLES; do
    grep -q "^$section" <<<"$text" || fail "$name's manual has no $section section"
  done
  # A command line's page lists every option its --help lists.
  if [ "$name" != kestrolux-certificate ]; then
    plain=$(LC_ALL=C MANWIDTH=200 man -l "$page" 2>/dev/null | sed 's/.\x08//g')
    for option in $("$prefix/bin/$name" --help | grep -oE '(^|[ ,!])--?[a-z][-a-z]*' | tr -d ' ,!' | sort -u); do
      grep -qe "$option\\b" <<<"$plain" || fail "$name's manual does not mention $option"
    done
  fi
done

run_installed_programs "$prefix" "$work" "$version"

[ "$failures" -eq 0 ] && echo "install: all checks passed"
[ "$failures" -eq 0 ]
