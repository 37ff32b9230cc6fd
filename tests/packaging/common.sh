# Shared by the install and package tests: failure bookkeeping and checks of an
# installed tree (a --prefix or an unpacked package).

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

need_tools() {
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "skipped: $tool is not installed"
      exit 77
    fi
  done
}

# The width and height in a PNG's header.
png_size() {
  od -An -j16 -N8 -tu1 "$1" | awk '{ printf "%dx%d\n", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'
}

# check_tree ROOT_PREFIX: every file the install is meant to put there.
check_tree() {
  local prefix=$1 app_id=org.kestrolux.Certificate
  for program in kestrolux-certificate kestrolux-certificate-pdf report-pdf; do
    [ -x "$prefix/bin/$program" ] || fail "$prefix/bin/$program is missing or not executable"
    [ -s "$prefix/share/man/man1/$program.1.gz" ] || fail "manual page of $program is missing"
  done
  for program in kestrolux-certificate-pdf report-pdf; do
    [ -s "$prefix/share/bash-completion/completions/$program" ] || fail "bash completion of $program is missing"
  done
  for library in kx-report-qt-painter.so libkx-core.so; do
    compgen -G "$prefix/lib*/kestrolux-certificate/$library" >/dev/null ||
      compgen -G "$prefix/lib/*/kestrolux-certificate/$library" >/dev/null ||
      fail "report-pdf's $library is missing"
  done
  [ -s "$prefix/share/applications/$app_id.desktop" ] || fail "desktop entry is missing"
  [ -s "$prefix/share/metainfo/$app_id.metainfo.xml" ] || fail "metainfo is missing"
  [ -s "$prefix/share/icons/hicolor/scalable/apps/$app_id.svg" ] || fail "SVG icon is missing"
  for size in 16 22 24 32 48 64 128 256; do
    local icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
    if [ ! -s "$icon" ]; then
      fail "icon $icon is missing"
    elif [ "$(png_size "$icon")" != "${size}x${size}" ]; then
      fail "icon $icon is $(png_size "$icon"), not ${size}x${size}"
    fi
  done
  [ -s "$prefix/share/doc/kestrolux-certificate/copyright" ] || fail "copyright file is missing"
}

# pdf_fonts_all_embedded PDF: pdffonts lists at least one font and every one is embedded.
pdf_fonts_all_embedded() {
  local listing
  listing=$(pdffonts "$1") || return 1
  # The columns right of the name: type (may hold spaces), encoding, emb, sub, uni, object, generation.
  echo "$listing" | awk 'seen { n++; if ($(NF-4) != "yes") bad++ } /^----/ { seen = 1 }
                        END { exit (n > 0 && bad == 0) ? 0 : 1 }' || { echo "$listing"; return 1; }
}

# run_installed_programs PREFIX WORK VERSION: the installed programs work with nothing
# from the source or build tree, in a home of their own.
run_installed_programs() {
  local prefix=$1 work=$2 version=$3 token=testtoken0000042
  mkdir -p "$work/home/.config/Kestrolux" "$work/run"
  printf '[General]\nlaunch_token=%s\n' "$token" >"$work/home/.config/Kestrolux/certificate.ini"
  (
    cd "$work/run" || exit 1
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
    unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
    for program in kestrolux-certificate kestrolux-certificate-pdf report-pdf; do
      first=$("$prefix/bin/$program" --version | head -n1)
      [ "$first" = "$program $version" ] || fail "$program --version begins with '$first'"
    done
    if "$prefix/bin/kestrolux-certificate-pdf" "$token ada lovelace" -o ada.pdf >out.txt 2>&1; then
      pdftotext ada.pdf - | grep -q "ADA LOVELACE" || fail "the installed kestrolux-certificate-pdf wrote no name"
      pdf_fonts_all_embedded ada.pdf || fail "the certificate's fonts are not all embedded"
      qpdf --check ada.pdf >/dev/null || fail "qpdf rejects the installed program's certificate"
    else
      fail "the installed kestrolux-certificate-pdf failed: $(cat out.txt)"
    fi
    cat >report.json <<'JSON'
{"name": "Installed", "pages": [{"objects": [
  {"kind": "memo", "left": 0, "top": 0, "width": 400, "height": 30, "text": "Sans", "font": {"name": "Arial", "size": 14}},
  {"kind": "memo", "left": 0, "top": 40, "width": 400, "height": 30, "text": "Serif", "font": {"name": "Times New Roman", "size": 14}}]}]}
JSON
    if "$prefix/bin/report-pdf" report.json >out.txt 2>&1; then
      pdf_fonts_all_embedded report.pdf || fail "the installed report-pdf did not embed every font by default"
    else
      fail "the installed report-pdf failed: $(cat out.txt)"
    fi
    # A hatched fill is painted with Qt: the installed program finds its Qt painter module.
    cat >code.json <<'JSON'
{"name": "Code", "pages": [{"objects": [
  {"kind": "bar_code", "name": "Code", "left": 20, "top": 20, "width": 300, "height": 80, "text": "KX-1",
   "color": "clSilver", "brush_style": "cross"}]}]}
JSON
    "$prefix/bin/report-pdf" code.json >out.txt 2>&1 || fail "the installed report-pdf painted no bar code: $(cat out.txt)"
    "$prefix/bin/report-pdf" --version | grep -q '^Qt [0-9]' || fail "the installed report-pdf finds no Qt"
    exit "$failures"
  ) || failures=$((failures + $?))
}
