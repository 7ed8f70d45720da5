#!/usr/bin/env bash
# The CPU time of orvoctl panel while it streams an ECG at 72 beats/min to one
# page's live strip (curl reads the server-sent events), against the virtual
# simulator, beside orvoctl play of the same ECG: from /proc/PID/stat (utime +
# stime) over SECONDS (default 30) after a second of warm-up.
# usage: measure_cpu.sh BUILD_DIR [SECONDS]
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=${2:-30}
work=$(mktemp -d)
export ORVO_PATH_FORMAT=$work/ttyACM%d ORVO_LOCK_DIR=$work/lock ORVO_PORT=0
ticks=$(getconf CLK_TCK)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
measure() { # PID LABEL
  sleep 1
  local before after
  before=$(cpu_ticks "$1"); sleep "$seconds"; after=$(cpu_ticks "$1")
  awk -v t=$((after - before)) -v hz="$ticks" -v s="$seconds" -v label="$2" \
    'BEGIN { printf "%s: %.2f s of CPU in %d s = %.1f %% of one core\n", label, t / hz, s, 100 * t / hz / s }'
}

"$build/emulator/orvo-sim" --dir "$work" --port 0 >/dev/null & pids+=($!)
sleep 0.5
"$build/tools/orvoctl" play ecg --bpm 72 >/dev/null 2>&1 & play=$!; pids+=($play)
measure $play "orvoctl play ecg --bpm 72"
kill -INT $play; wait $play || true

"$build/tools/orvoctl" panel --no-open >"$work/panel.out" 2>&1 & panel=$!; pids+=($panel)
for _ in $(seq 50); do grep -q '^panel: ' "$work/panel.out" 2>/dev/null && break; sleep 0.1; done
address=$(sed -n 's/^panel: //p' "$work/panel.out")
base=${address%%/?token=*}
cookie="orvo_panel_${base##*:}=${address##*token=}"
curl -s -H "Cookie: $cookie" -H 'Content-Type: application/json' \
  -d '{"kind":"function","name":"ecg","options":{"--bpm":"72"}}' "$base/api/play" >/dev/null
curl -s -N -H "Cookie: $cookie" "$base/api/strip" >"$work/strip.txt" & pids+=($!)
measure $panel "orvoctl panel, ecg at 72 beats/min to one live strip"
echo "strip events received: $(grep -c '^event: strip' "$work/strip.txt") ($(wc -c <"$work/strip.txt") bytes)"
