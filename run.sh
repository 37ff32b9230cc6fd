#!/usr/bin/env bash
# ./run.sh: installs what is missing, builds, and starts the certificate tool the way
# Kestrolux does (launch token and a sample name). Without a display it writes a sample
# certificate with the command-line front end instead and says where.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh

# The token in force: the user's configuration overrides the one built in.
config="${XDG_CONFIG_HOME:-$HOME/.config}/Kestrolux/certificate.ini"
token=""
if [ -f "$config" ]; then
  token=$(sed -n 's/^launch_token *= *\([a-z0-9]\{16\}\) *$/\1/p' "$config" | head -n1)
fi
if [ -z "$token" ]; then
  token=$(sed -n 's/^KESTROLUX_LAUNCH_TOKEN:[A-Z]*=//p' build/CMakeCache.txt)
fi
name="${1:-Jane Example}"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "Starting the certificate tool for \"$name\"."
  exec build/app/kestrolux-certificate "$token $name"
fi

out="$PWD/build/sample-certificate.pdf"
build/app/kestrolux-certificate-pdf "$token $name" -o "$out" >/dev/null
echo "No display: wrote a sample certificate for \"$name\": $out"
