#!/bin/sh
# CPU time the program takes while it sits idle in the SDL window (the Baltic demo map shown,
# the cursor blinking, no key, no receiver) for 10 seconds, as a share of one core.
#
#   bench/sdl_idle_cpu.sh BUILD_DIR [x11|offscreen]
#
# x11 (the default) starts an Xvfb of its own; offscreen needs no display. Target: below 1 %.
set -eu
build=${1:?usage: $0 BUILD_DIR [x11|offscreen]}
driver=${2:-x11}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

printf 'map1_file=%s/data/demo/baltic.map\n' "$source_dir" > "$work/zevez.cfg"
if [ "$driver" = x11 ]; then
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
  xvfb_pid=$!
  while [ ! -s "$work/display" ]; do sleep 0.1; done
  DISPLAY=:$(cat "$work/display")
  export DISPLAY
  unset SDL_VIDEODRIVER
else
  SDL_VIDEODRIVER=offscreen
  export SDL_VIDEODRIVER
fi
SDL_AUDIODRIVER=dummy
export SDL_AUDIODRIVER

"$build/zevez" "$work/zevez.cfg" > "$work/out" 2>&1 &
pid=$!
sleep 2  # start-up and the first drawing
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
before=$(cpu_ticks "$pid")
sleep 10
after=$(cpu_ticks "$pid")
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
awk -v t=$((after - before)) -v hz="$hz" -v d="$driver" -v s="$status" 'BEGIN {
  printf "idle in the %s window for 10 s: %.2f s of CPU, %.2f %% of one core (exit status %d)\n",
         d, t / hz, 100 * t / hz / 10, s }'
