#!/usr/bin/env bash
# The receiver against a real peer: a recorded voyage replayed into a pseudo-terminal at the pace
# of a 4800-baud line, the program following it on COM1 with its window off screen, then ended by
# SIGTERM. Every line it accepted must be in the log, byte for byte, none lost.
#
# Usage: tests/serial_peer_test.sh [PATH_TO_ZEVEZ]   (needs socat and pv)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
. "$here/support/receiver_fixture.sh"
zevez="$(realpath "${1:-$here/../build/zevez}")"
shared="${ZEVEZ_SHARED_DIR:-$here/../../shared}"
voyage="$shared/demo-track/bodden/greifswalder-bodden-20130630.rmc.nmea"
lines=200 # about 30 s at 480 bytes a second

for tool in socat pv; do
  command -v "$tool" >/dev/null || { echo "serial_peer_test: $tool is missing" >&2; exit 1; }
done
[ -x "$zevez" ] || { echo "serial_peer_test: no program at $zevez" >&2; exit 1; }

receiver_fixture peer

# Every sentence of the voyage carries status A, N, E, a speed and a course, so the format
# accepts every line and the log must equal the replayed lines.
head -n "$lines" "$voyage" >"$work/capture.nmea"

timeout 120 socat PTY,link="$work/gps",raw,echo=0,wait-slave \
  EXEC:"pv -qL 480 $work/capture.nmea" &
socat_pid=$!
for _ in $(seq 50); do
  [ -e "$work/gps" ] && break
  sleep 0.1
done
[ -e "$work/gps" ] || { echo "serial_peer_test: socat made no pseudo-terminal" >&2; exit 1; }

(cd "$work" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy exec "$zevez" zevez.cfg 1_4800) \
  >"$work/stdout" 2>&1 &
zevez_pid=$!

status=0
wait "$socat_pid" || status=$?
socat_pid=""
[ "$status" -eq 0 ] || { echo "serial_peer_test: socat ended with status $status" >&2; exit 1; }
kill -0 "$zevez_pid" 2>/dev/null || {
  echo "serial_peer_test: the program ended before the peer did" >&2
  cat "$work/stdout" >&2
  exit 1
}

# The last bytes are on their way; then an orderly shutdown.
sleep 1
kill -TERM "$zevez_pid"
status=0
wait "$zevez_pid" || status=$?
zevez_pid=""
if [ "$status" -ne 0 ]; then
  echo "serial_peer_test: the program ended with status $status after SIGTERM" >&2
  cat "$work/stdout" >&2
  exit 1
fi

if ! cmp -s "$work/capture.nmea" "$work/received.log"; then
  echo "serial_peer_test: the log differs from the $lines replayed lines" >&2
  cmp "$work/capture.nmea" "$work/received.log" >&2 || true
  echo "replayed $(wc -l <"$work/capture.nmea") lines, logged $(wc -l <"$work/received.log" 2>/dev/null || echo 0)" >&2
  exit 1
fi
echo "serial_peer_test: $lines lines replayed at 4800 baud, all $lines logged byte for byte"
