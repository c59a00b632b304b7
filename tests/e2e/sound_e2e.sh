#!/usr/bin/env bash
# Plays a fixed tune through the sound device on a real sound server (a
# PulseAudio null sink, recorded from its monitor) and checks what was heard:
# every tone's pitch and length, every silence, and no drift from start to end.
#
# Usage: tests/e2e/sound_e2e.sh [BUILD_DIR]      (as root; default build/,
#        which must hold the targets e2e_play_tones and toneprint)
#   SOUND_E2E_SECONDS   length of the tune (default 30)
#   SOUND_E2E_LONG=1    a 120-second tune
#   SOUND_E2E_KEEP=1    keep the work folder (capture, lists, logs)
#
# A run in which the machine kept the sound thread waiting longer than its
# buffer lasts (the log counts such waits) loses sound to an underrun; such a
# run is told and tried once more.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-${BUILD_DIR:-$root/build}}" && pwd)
seconds=${SOUND_E2E_SECONDS:-30}
[[ ${SOUND_E2E_LONG:-0} == 1 ]] && seconds=120
tolerance_ms=1.0
pitch_tolerance=0.0005  # relative, a little under a cent

if [[ $(id -u) != 0 ]]; then
  echo "sound_e2e: needs root (a private sound server is started); skipped" >&2
  exit 77
fi
if ! command -v pulseaudio >/dev/null || ! command -v parecord >/dev/null || ! command -v pactl >/dev/null; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y pulseaudio pulseaudio-utils >/dev/null ||
    { apt-get update >/dev/null && apt-get install -y pulseaudio pulseaudio-utils >/dev/null; }
fi

find_binary() {
  local found
  found=$(find "$build" -name "$1" -type f -perm -u+x -print -quit)
  [[ -n $found ]] || { echo "sound_e2e: $1 is not built in $build" >&2; exit 1; }
  echo "$found"
}
player=$(find_binary e2e_play_tones)
toneprint=$(find_binary toneprint)

# A sanitizer build reports what the sound libraries keep to the end.
export LSAN_OPTIONS="suppressions=$here/sound_lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

work=$(mktemp -d /tmp/tarvik-sound-e2e.XXXXXX)
chmod 700 "$work"
keep=${SOUND_E2E_KEEP:-0}
pulse_pid=
record_pid=
stop_servers() {
  [[ -n $record_pid ]] && kill "$record_pid" 2>/dev/null || true
  [[ -n $pulse_pid ]] && kill "$pulse_pid" 2>/dev/null || true
  [[ -n $record_pid ]] && wait "$record_pid" 2>/dev/null || true
  [[ -n $pulse_pid ]] && wait "$pulse_pid" 2>/dev/null || true
  record_pid=
  pulse_pid=
}
cleanup() {
  stop_servers
  if [[ $keep == 1 ]]; then echo "sound_e2e: kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

# compare PLAYED HEARD: both lists as "kind duration [pitch]" in order, the
# heard one (toneprint's) from the first tone on.
compare() {
  awk -v tol="$tolerance_ms" -v ptol="$pitch_tolerance" '
    FNR == 1 { file++ }
    file == 1 { kind[++n] = $1; dur[n] = $2; pitch[n] = $3; next }
    /^#/ { next }
    { hkind[++m] = $1; hstart[m] = $2; hdur[m] = $3; hpitch[m] = $4 }
    END {
      bad = 0; worst_dur = 0; worst_pitch = 0; sum = 0
      # After a part heard wrong the lists may be out of step: stop there.
      for (i = 1; i <= n && i <= m && !bad; i++) {
        if (kind[i] != hkind[i]) { printf "  part %d: played %s, heard %s\n", i, kind[i], hkind[i]; bad = 1; break }
        d = hdur[i] - dur[i]; if (d < 0) d = -d
        if (d > worst_dur) worst_dur = d
        if (d > tol) { printf "  part %d (%s at %.1f ms): %.4f ms played, %.3f ms heard\n", i, kind[i], hstart[i], dur[i], hdur[i]; bad = 1 }
        if (kind[i] == "tone") {
          p = (hpitch[i] - pitch[i]) / pitch[i]; if (p < 0) p = -p
          if (p > worst_pitch) worst_pitch = p
          if (p > ptol) { printf "  part %d (at %.1f ms): %.4f Hz played, %.3f Hz heard\n", i, hstart[i], pitch[i], hpitch[i]; bad = 1 }
        }
        sum += dur[i]
      }
      if (m != n) { printf "  played %d parts, heard %d\n", n, m; bad = 1 }
      if (bad) exit 1
      span = hstart[m] + hdur[m] - hstart[1]
      drift = span - sum; if (drift < 0) drift = -drift
      printf "sound_e2e: %d tones and rests over %.1f s; worst length error %.3f ms, worst pitch error %.4f%%, drift over the whole tune %.3f ms\n", \
        n, sum / 1000, worst_dur, 100 * worst_pitch, drift
      if (drift > tol) { print "  the tune drifted"; exit 1 }
    }' "$1" "$2"
}

# attempt N: one run in $work/N. 0 passed, 1 failed, 2 failed after the
# machine kept the sound thread waiting.
attempt() {
  local dir=$work/$1
  mkdir -m 700 "$dir" "$dir/home" "$dir/runtime"
  export HOME=$dir/home
  export XDG_RUNTIME_DIR=$dir/runtime
  unset XDG_STATE_HOME PULSE_SERVER PULSE_RUNTIME_PATH SDL_AUDIODRIVER || true

  pulseaudio --daemonize=no --system=false --exit-idle-time=-1 -n \
    --load=module-native-protocol-unix \
    --load="module-null-sink sink_name=tsink rate=48000 channels=1 format=s16le" \
    >"$dir/pulseaudio.log" 2>&1 &
  pulse_pid=$!
  for _ in $(seq 1 200); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.025
  done
  if ! pactl info >/dev/null 2>&1; then
    echo "sound_e2e: the sound server did not start" >&2
    cat "$dir/pulseaudio.log" >&2
    return 1
  fi
  pactl set-default-sink tsink

  parecord -d tsink.monitor --rate=48000 --channels=1 --format=s16le --file-format=wav --latency-msec=10 \
    "$dir/capture.wav" &
  record_pid=$!

  # The null sink drops about two seconds of leading silence: the player
  # waits that long and more before its first tone.
  local status=0
  "$player" "$seconds" 3000 >"$dir/played.txt" || status=$?
  sleep 0.3
  kill -INT "$record_pid"
  wait "$record_pid" || true
  record_pid=
  stop_servers

  local log=$HOME/.local/state/tarvik/audio.log
  echo "sound_e2e: audio log:"
  sed 's/^/  /' "$log" 2>/dev/null || echo "  (none)"
  if [[ $status != 0 ]]; then
    echo "sound_e2e: the player failed ($status)" >&2
    return 1
  fi
  "$toneprint" --precise "$dir/capture.wav" >"$dir/heard.txt"
  compare "$dir/played.txt" "$dir/heard.txt" && return 0
  echo "sound_e2e: wrong sound (played: $dir/played.txt, heard: $dir/heard.txt)"
  keep=1
  if grep -Eq ", [1-9][0-9]* longer than" "$log"; then
    echo "sound_e2e: the sound thread was kept waiting longer than a buffer lasts (an underrun)"
    return 2
  fi
  return 1
}

result=0
attempt 1 || result=$?
if [[ $result == 2 ]]; then
  echo "sound_e2e: once more"
  result=0
  attempt 2 || result=$?
fi
if [[ $result != 0 ]]; then
  echo "sound_e2e: FAILED" >&2
  exit 1
fi
echo "sound_e2e: passed"
