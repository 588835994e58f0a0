#!/usr/bin/env bash
# The highest line rate the receiver keeps up with: the program (window off screen) on COM1, a
# pseudo-terminal fed with a recorded voyage at rising line rates, one line per write at even
# intervals; for each rate, how many of the lines sent reached the log. A line is lost only when
# 19 complete lines wait in the ring before the main loop takes them.
#
# Usage: bench/serial_line_rate.sh [PATH_TO_ZEVEZ] [LINES] [RATE ...]   (lines a second; 0 = as
#        fast as the pseudo-terminal takes them; needs socat and python3)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../tests/support/receiver_fixture.sh"
zevez="$(realpath "${1:-$here/../build/zevez}")"
lines="${2:-2000}"
shift 2 || true
rates=("$@")
[ ${#rates[@]} -gt 0 ] || rates=(13 100 200 500 1000 2000 5000 0)
shared="${ZEVEZ_SHARED_DIR:-$here/../../shared}"
voyage="$shared/demo-track/bodden/greifswalder-bodden-20130630.rmc.nmea"

receiver_fixture rate
head -n "$lines" "$voyage" >"$work/capture.nmea"
cat >"$work/pace.py" <<'PACE'
import sys, time
rate = float(sys.argv[2])
out = sys.stdout.buffer
start = time.monotonic()
with open(sys.argv[1], "rb") as f:
    for i, line in enumerate(f):
        if rate > 0:
            delay = start + i / rate - time.monotonic()
            if delay > 0:
                time.sleep(delay)
        out.write(line)
        out.flush()
with open(sys.argv[3], "w") as t:
    t.write("%f\n" % (time.monotonic() - start))
PACE

for rate in "${rates[@]}"; do
  rm -f "$work/received.log" "$work/gps" "$work/elapsed"
  socat PTY,link="$work/gps",raw,echo=0,wait-slave EXEC:"python3 $work/pace.py $work/capture.nmea $rate $work/elapsed" &
  socat_pid=$!
  for _ in $(seq 50); do [ -e "$work/gps" ] && break; sleep 0.1; done
  (cd "$work" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy exec "$zevez" zevez.cfg 1_4800) \
    >/dev/null 2>&1 &
  zevez_pid=$!
  wait "$socat_pid" || true
  socat_pid=""
  sleep 1
  kill -TERM "$zevez_pid"; wait "$zevez_pid" || true; zevez_pid=""
  got=$(wc -l <"$work/received.log" 2>/dev/null || echo 0)
  awk -v r="$rate" -v n="$lines" -v g="$got" -v t="$(cat "$work/elapsed")" 'BEGIN {
    if (t <= 0) t = 0.001
    printf "%6s lines/s asked: %6.0f lines/s sent (%.0f bytes/s), %d of %d lines logged, %d lost\n",
      (r == 0 ? "max" : r), n / t, 73 * n / t, g, n, n - g }'
done
