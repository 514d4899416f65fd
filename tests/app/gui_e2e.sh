#!/usr/bin/env bash
# The window program in a real X server, driven by real input events. GROUP chooses the checks:
#   presses (the default): presses of BitBtn1 write the headless runner's picture, closing writes
#     nothing more and exits 0, a missing input file ends the program with its message and status
#     255, a picture that cannot be written is reported with the system's reason (status 1), and
#     without a display the program says so and exits 3;
#   hostile: closed standard descriptors, a window destroyed by another X client, a display that
#     cannot be reached;
#   locale: under a decimal-comma locale the program reads numbers as the headless runner does.
# usage: gui_e2e.sh FASTLIC_GUI FASTLIC FASTLIC_SAMPLE X_CLOSE_WINDOW [GROUP]
set -euo pipefail
gui=$1 fastlic=$2 sample=$3 close_window=$4 group=${5:-presses}

work=$(mktemp -d)
xvfb_pid=
gui_pid=
cleanup() {
  [ -n "$gui_pid" ] && kill -KILL "$gui_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A private X server on whichever display number is free.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -m 755 "$work/shared-runtime"

passed=0 failed=0
check() {  # check NAME CONDITION...
  local name=$1; shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $name" >&2; fi
}

# start_gui [MODE]: starts the program in the current folder with standard output in out and
# standard error in err, or as MODE says; sets gui_pid and window (empty if none appeared).
start_gui() {
  case "${1:-}" in
    # A runtime folder that others may read makes the toolkit warn as it starts, so a closed
    # standard error is written to before the window appears.
    closed-out) XDG_RUNTIME_DIR="$work/shared-runtime" "$gui" >&- 2> err & ;;
    closed-err) XDG_RUNTIME_DIR="$work/shared-runtime" "$gui" > out 2>&- & ;;
    closed-in) XDG_RUNTIME_DIR="$work/shared-runtime" "$gui" > out 2> err <&- & ;;
    full-disk) "$gui" > /dev/full 2> err & ;;
    decimal-comma) LC_ALL=de_DE.UTF-8 "$gui" > out 2> err & ;;
    *) "$gui" > out 2> err & ;;
  esac
  gui_pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Form1$' | head -n 1) || true
  check "the window appears" test -n "$window"
}

press_button() {  # the centre of BitBtn1 (32, 264, 105 x 57) in window coordinates
  [ -n "$window" ] && xdotool mousemove --window "$window" 84 292 click 1 || true
}

wait_for_size() {  # wait_for_size FILE BYTES
  for _ in $(seq 300); do
    [ "$(stat -c %s "$1")" -ge "$2" ] && return 0
    sleep 0.1
  done
  return 1
}

# Waits up to 30 s for the program to end and sets status; one that is still running then is
# killed, and status is 999 (it hangs).
finish_gui() {
  status=999
  for _ in $(seq 300); do kill -0 "$gui_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$gui_pid" 2>/dev/null; then
    kill -KILL "$gui_pid"
    wait "$gui_pid" || true
  else
    status=0
    wait "$gui_pid" || status=$?
  fi
  gui_pid=
}

# The sample inputs, and the headless runner's picture of them.
mkdir "$work/run" && cd "$work/run"
"$sample" . mix > /dev/null
"$fastlic" > expected.ppm
size=$(stat -c %s expected.ppm)

group_presses() {
  # Two presses, then the window is closed.
  cd "$work/run"
  start_gui
  press_button
  check "first press writes the picture" wait_for_size out "$size"
  press_button
  check "second press writes it again" wait_for_size out $((2 * size))
  "$close_window" Form1 || true
  finish_gui
  check "closing the window exits 0" test "$status" -eq 0
  check "two presses give the headless picture twice" cmp -s out <(cat expected.ppm expected.ppm)

  # Closed without a press: nothing on standard output.
  start_gui
  "$close_window" Form1 || true
  finish_gui
  check "closing without a press exits 0" test "$status" -eq 0
  check "closing without a press writes nothing" test ! -s out

  # A press with no input files ends the program with the message and status 255.
  mkdir "$work/empty" && cd "$work/empty"
  start_gui
  press_button
  finish_gui
  check "a missing vector file exits 255" test "$status" -eq 255
  check "a missing vector file gives its message" \
    test "$(cat out)" = "Bad Vector Filename: ps.vec.256.256.3"

  # A picture that cannot be written (a full disk) is reported with the system's reason, and the
  # program ends with status 1.
  cd "$work/run"
  start_gui full-disk
  press_button
  finish_gui
  check "a failed write exits 1" test "$status" -eq 1
  check "a failed write is reported with its reason" grep -qx \
    "fastlic-gui: could not write the picture to standard output: No space left on device" err

  # No display at all: a clear message on standard error, nothing on standard output, status 3.
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 30 "$gui" > out 2> err || status=$?
  check "without a display the program says so" grep -q "no display" err
  check "without a display nothing is written" test ! -s out
  check "without a display the program exits 3" test "$status" -eq 3
}

group_hostile() {
  cd "$work/run"
  # Standard output closed: the display connection must not take descriptor 1. A press reports
  # that the picture could not be written, and the program ends with status 1 instead of hanging.
  start_gui closed-out
  press_button
  finish_gui
  check "closed output: a press ends the program with status 1" test "$status" -eq 1
  check "closed output: the failure is reported with its reason" grep -qx \
    "fastlic-gui: could not write the picture to standard output: Bad file descriptor" err

  # Standard error or standard input closed: nothing changes.
  local mode
  for mode in closed-err closed-in; do
    start_gui "$mode"
    press_button
    check "$mode: a press writes the picture" wait_for_size out "$size"
    "$close_window" Form1 || true
    finish_gui
    check "$mode: closing the window exits 0" test "$status" -eq 0
    check "$mode: the picture is the headless runner's" cmp -s out expected.ppm
  done

  # The window destroyed by another X client ends the program as closing it does.
  start_gui
  press_button
  check "a press before the window is destroyed writes the picture" wait_for_size out "$size"
  [ -n "$window" ] && xdotool windowclose "$window" || true
  finish_gui
  check "xdotool windowclose ends the program with status 0" test "$status" -eq 0
  check "xdotool windowclose writes nothing more" cmp -s out expected.ppm

  start_gui
  "$close_window" --destroy Form1 || true
  finish_gui
  check "XDestroyWindow ends the program with status 0" test "$status" -eq 0
  check "XDestroyWindow without a press writes nothing" test ! -s out

  # A display that is set but not there: said so, status 3, no crash.
  local number=$(($(cat "$work/display") + 1000))
  while [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
  status=0
  DISPLAY=":$number" timeout 30 "$gui" > out 2> err || status=$?
  check "an unreachable display exits 3" test "$status" -eq 3
  check "an unreachable display is reported" grep -q "the display could not be opened" err
  check "an unreachable display writes nothing" test ! -s out
}

group_locale() {
  # Numbers beyond a double's range: a conversion that follows the process locale (which the
  # window toolkit sets from the environment) stops at the '.' under a decimal-comma locale.
  check "the de_DE.UTF-8 locale is installed" bash -c "locale -a | grep -qix 'de_DE.utf-\?8'"
  mkdir "$work/locale" && cd "$work/locale"
  "$sample" . vortex > /dev/null
  sed -i -e '1000s/.*/1.5e400 2.5e-400/' -e '30000s/.*/0x1.8p99999 -1.5e400/' \
    -e '50000s/.*/2.5e-400 0x1.8p99999/' ps.vec.256.256.3
  "$fastlic" > expected.ppm
  start_gui decimal-comma
  press_button
  check "a press under de_DE.UTF-8 writes a picture" wait_for_size out 1
  # The close is handled after the run, which holds the message loop until the picture is out.
  "$close_window" Form1 || true
  finish_gui
  check "closing the window under de_DE.UTF-8 exits 0" test "$status" -eq 0
  check "under de_DE.UTF-8 the picture is the headless runner's" cmp -s out expected.ppm
}

case "$group" in
  presses | hostile | locale) "group_$group" ;;
  *) echo "unknown group '$group'" >&2; exit 2 ;;
esac

echo "$group: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
