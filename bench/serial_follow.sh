#!/usr/bin/env bash
# What following a receiver costs: the program (window off screen) on COM1, a pseudo-terminal
# fed by a recorded voyage at one sentence a second, each sentence sent at 4800-baud pace; the
# CPU time the program takes over a measured span, as a share of one core.
#
# Usage: bench/serial_follow.sh [PATH_TO_ZEVEZ] [SECONDS]   (needs socat and pv)
# The window is off screen unless SDL_VIDEODRIVER says otherwise; SDL's offscreen driver polls
# every millisecond while it waits, so measure a real window for the program's own cost:
#   SDL_VIDEODRIVER=x11 xvfb-run -a bench/serial_follow.sh build/zevez 30
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../tests/support/receiver_fixture.sh"
zevez="$(realpath "${1:-$here/../build/zevez}")"
seconds="${2:-30}"
shared="${ZEVEZ_SHARED_DIR:-$here/../../shared}"
voyage="$shared/demo-track/bodden/greifswalder-bodden-20130630.rmc.nmea"

receiver_fixture follow
head -n $((seconds + 20)) "$voyage" >"$work/capture.nmea"
cat >"$work/pace.sh" <<'PACE'
while IFS= read -r line; do printf '%s\n' "$line" || exit 0; sleep 1; done <"$1" 2>/dev/null | pv -qL 480
PACE

socat PTY,link="$work/gps",raw,echo=0,wait-slave \
  EXEC:"bash $work/pace.sh $work/capture.nmea" &
socat_pid=$!
for _ in $(seq 50); do [ -e "$work/gps" ] && break; sleep 0.1; done

(cd "$work" && SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" SDL_AUDIODRIVER=dummy exec "$zevez" zevez.cfg 1_4800) \
  >"$work/stdout" 2>&1 &
zevez_pid=$!

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$zevez_pid/stat"; }
sleep 5
t0=$(cpu_ticks); l0=$(wc -l <"$work/received.log")
sleep "$seconds"
t1=$(cpu_ticks); l1=$(wc -l <"$work/received.log")
hz=$(getconf CLK_TCK)
kill -TERM "$zevez_pid"; wait "$zevez_pid" || true; zevez_pid=""
awk -v t=$((t1 - t0)) -v hz="$hz" -v s="$seconds" -v n=$((l1 - l0)) 'BEGIN {
  printf "following a receiver at one fix a second: %d fixes in %d s, CPU %.2f s = %.2f %% of one core\n",
    n, s, t / hz, 100 * t / hz / s }'
