#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the tool need; skips
# what is already there, so a second run costs a second.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang pkg-config
  zlib1g-dev libjpeg62-turbo-dev libfreetype-dev libfontconfig-dev
  libharfbuzz-dev libfribidi-dev
  # Full, locale-aware case mapping of names.
  libicu-dev
  qt6-base-dev libgl-dev
  nlohmann-json3-dev libcli11-dev
  # Data files of a batch (RFC 4180 CSV) and QR codes on a certificate.
  libcsv-dev libqrencode-dev
  # Signatures (CMS, keys, PKCS#12) and AES-256 through libcrypto; openssl and
  # NSS's certutil make the tests' throwaway CA and the trust store pdfsig reads.
  libssl-dev openssl libnss3-tools
  # pdf.js, run by node, as one more reader of protected documents.
  nodejs libjs-pdf
  fonts-liberation2 fonts-dejavu-core fonts-dejavu-extra
  # Faces for names the report fonts cannot draw: Noto (core) has sans-serif and
  # serif faces, regular and bold, for Arabic, Hebrew, Thai, the Indic scripts,
  # Sinhala, Ethiopic and more, and Noto Nastaliq Urdu; Noto CJK has Sans, Serif
  # and Mono CJK JP, KR, SC, TC and HK in regular and bold; WenQuanYi Zen Hei
  # is one more CJK face, regular only.
  fonts-noto-core fonts-noto-cjk fonts-wqy-zenhei
  libgtest-dev libgmock-dev libbenchmark-dev
  qpdf poppler-utils python3-fonttools
  # ICU's own answer for the case-mapping tests, computed outside our code.
  python3-icu
  # HarfBuzz's own shaping (hb-shape) for the tests of where glyphs are drawn.
  libharfbuzz-bin
  # Helvetica, Times and Courier resolve to these CFF faces; the tests render with
  # Ghostscript and MuPDF beside poppler.
  fonts-urw-base35 ghostscript mupdf-tools
  zbar-tools
  xvfb xauth xdotool xdg-utils x11-utils openbox
  locales
  desktop-file-utils appstream groff man-db dpkg-dev file lintian
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A German locale for the tests of localized month names.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf8$'; then
  if [ -f /etc/locale.gen ]; then
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    "${sudo_cmd[@]}" locale-gen >/dev/null || true
  fi
fi
