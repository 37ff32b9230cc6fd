#!/usr/bin/env bash
# One copy per user, seen from outside on a real X server with a window manager:
#   1. a second start restores and raises a minimised first window, exits 0, adds no window;
#   2. ten simultaneous starts leave one copy with one window;
#   3. after the copy was killed (kill -9) a new start runs normally, also past a stale lock file.
#
#   single_instance_test.sh PROGRAM      (exit 77: skipped, a tool is missing)
set -uo pipefail

program=$1
caption='Kestrolux Certificate Printing Program'

if [ -z "${KX_INSIDE_XVFB:-}" ]; then
  for tool in xvfb-run xdotool xprop openbox; do
    if ! command -v "$tool" >/dev/null; then
      echo "skipped: $tool is not installed"
      exit 77
    fi
  done
  export KX_INSIDE_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

# Private folders: the guard's socket and lock, and a configuration with a token of our own.
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/runtime" "$work/config/Kestrolux"
chmod 700 "$work/runtime"
printf '[General]\nlaunch_token=testtoken0000001\n' >"$work/config/Kestrolux/certificate.ini"
export XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/runtime" XDG_CONFIG_HOME="$work/config"
unset QT_QPA_PLATFORM KX_AUTO_CLOSE_MESSAGES
export QT_QPA_PLATFORM=xcb

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

openbox >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

# Top-level windows with the caption that are mapped (a minimised window is not).
visible_windows() { xdotool search --onlyvisible --name "^${caption}\$" 2>/dev/null; }
window_count() { visible_windows | grep -c . ; }
wait_for() {  # wait_for SECONDS COMMAND...: polls until the command succeeds
  local limit=$(($1 * 10))
  shift
  for _ in $(seq "$limit"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
has_one_window() { [ "$(window_count)" = 1 ]; }
is_iconic() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state: Iconic'; }
is_normal() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state: Normal'; }
is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
start() {
  "$program" "$@" >>"$work/log" 2>&1 &
  pids+=($!)
  last_pid=$!
}

# --- 1. a second start brings the minimised window back ---------------------------------
start "testtoken0000001 first copy"
first=$last_pid
wait_for 20 has_one_window || fail "the first copy shows no window"
window=$(visible_windows | head -n1)
xdotool windowminimize "$window"
wait_for 10 is_iconic "$window" || fail "the window manager did not minimise the window"

timeout 30 "$program" "testtoken0000001 second copy" >>"$work/log" 2>&1
status=$?
[ "$status" = 0 ] || fail "the second start ended with $status, not 0"
wait_for 10 is_normal "$window" || fail "the minimised window was not restored"
wait_for 10 is_active "$window" || fail "the restored window is not the active window"
[ "$(window_count)" = 1 ] || fail "$(window_count) windows after the second start, not 1"
kill -0 "$first" 2>/dev/null || fail "the first copy ended"

# A second start without a valid argument also only signals: no message, exit 0.
timeout 30 "$program" >>"$work/log" 2>&1 || fail "a second start without an argument did not exit 0"
[ "$(window_count)" = 1 ] || fail "a second start without an argument added a window"

kill "$first" 2>/dev/null
wait "$first" 2>/dev/null
wait_for 10 sh -c "! xdotool search --onlyvisible --name '^${caption}\$' >/dev/null 2>&1" ||
  fail "the window stayed after its copy ended"

# --- 2. ten simultaneous starts ------------------------------------------------------------
group=()
for i in $(seq 10); do
  start "testtoken0000001 copy $i"
  group+=("$last_pid")
done
wait_for 30 has_one_window || fail "no window after ten simultaneous starts"
# Nine of them must end by themselves, with status 0.
ended=0
for pid in "${group[@]}"; do
  for _ in $(seq 150); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    code=$?
    [ "$code" = 0 ] || fail "a later copy ended with $code"
    ended=$((ended + 1))
  else
    survivor=$pid
  fi
done
[ "$ended" = 9 ] || fail "$ended of ten simultaneous starts ended, not 9"
sleep 1
[ "$(window_count)" = 1 ] || fail "$(window_count) windows after ten simultaneous starts, not 1"

# --- 3. a killed copy does not block the next start ------------------------------------------
kill -9 "${survivor:-0}" 2>/dev/null
wait "${survivor:-0}" 2>/dev/null
wait_for 10 sh -c "! xdotool search --onlyvisible --name '^${caption}\$' >/dev/null 2>&1" ||
  fail "the killed copy's window stayed"
server="kestrolux-certificate-printing-program-$(id -u)"
[ -e "$TMPDIR/$server" ] || echo "note: the killed copy left no socket file"
# A lock file left by a process that no longer exists.
printf '999999\nkestrolux-certificate\n%s\n' "$(hostname)" >"$XDG_RUNTIME_DIR/$server.lock"
start "testtoken0000001 after the crash"
restarted=$last_pid
wait_for 20 has_one_window || fail "no window after a start that followed kill -9"
timeout 30 "$program" "testtoken0000001 again" >>"$work/log" 2>&1 || fail "a start after the restart did not exit 0"
[ "$(window_count)" = 1 ] || fail "two copies after the restart"
kill "$restarted" 2>/dev/null
wait "$restarted" 2>/dev/null

if [ "$failures" -gt 0 ]; then
  echo "--- program output ---"
  cat "$work/log"
  exit 1
fi
echo "single-instance checks passed"
