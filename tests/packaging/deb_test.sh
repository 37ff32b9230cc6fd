#!/usr/bin/env bash
# `cpack -G DEB` from the build folder, then lintian, dpkg's view of the package, and the
# programs run from the package unpacked into a scratch root.
#
#   deb_test.sh BUILD_DIR SOURCE_DIR VERSION      (exit 77: skipped, a tool is missing)
set -uo pipefail
build=$(cd "$1" && pwd) source=$(cd "$2" && pwd) version=$3
. "$(dirname "$0")/common.sh"
need_tools cpack dpkg-deb dpkg-shlibdeps lintian pdffonts pdftotext qpdf

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The package goes to the scratch folder; the build folder keeps only what it had.
if ! (cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack -G DEB"
  exit 1
fi
debs=("$work"/out/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "FAIL: expected one .deb, found: ${debs[*]}"
  exit 1
fi
deb=${debs[0]}
echo "package: $(basename "$deb")"

# The fields, and Depends as dpkg-shlibdeps worked them out plus the run-time packages.
info=$(dpkg-deb -I "$deb") || fail "dpkg-deb -I cannot read the package"
echo "$info"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kestrolux-certificate ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
depends=$(field Depends)
for dependency in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libqt6network6 \
                  libharfbuzz0b libfreetype6 libfontconfig1 libfribidi0 libjpeg62-turbo zlib1g \
                  fonts-liberation2 qt6-qpa-plugins; do
  tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | grep -qxF "$dependency" ||
    fail "Depends lacks $dependency: $depends"
done
tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | grep -qE '^libicu[0-9]+$' || fail "Depends lacks ICU: $depends"
grep -qE 'libqt6core6 \(>= ' <<<"$depends" || fail "Depends has no library versions (dpkg-shlibdeps not used?)"
if dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -qE '(pre|post)(inst|rm)$'; then
  fail "the package has maintainer scripts, though it needs none"
fi

# lintian: no errors; the warnings are shown here for the record.
lintian_out=$(lintian --allow-root --tag-display-limit 0 --display-info "$deb" 2>&1)
lintian_status=$?
echo "lintian:"
echo "${lintian_out:-  (nothing to say)}"
[ "$lintian_status" -le 1 ] || fail "lintian itself failed ($lintian_status)"
if grep -q '^E:' <<<"$lintian_out"; then
  fail "lintian reports errors"
fi

# Unpacked into a scratch root, the programs run from there.
root=$work/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
check_tree "$root/usr"
# Nothing in the programs and their private libraries points back at the trees they
# were built in (a library search path left from the build, above all).
for program in "$root"/usr/bin/* "$root"/usr/lib/*/kestrolux-certificate/* "$root"/usr/lib*/kestrolux-certificate/*; do
  [ -f "$program" ] || continue
  for tree in "$source" "$build"; do
    if grep -qaF "$tree" "$program"; then fail "$(basename "$program") names $tree"; fi
  done
done
run_installed_programs "$root/usr" "$work" "$version"

[ "$failures" -eq 0 ] && echo "package: all checks passed"
[ "$failures" -eq 0 ]
