#!/usr/bin/env bash
# Plays a song of three minutes and, after the wait between songs, a short
# one, with the program itself on a real sound server (a null sink of
# PulseAudio or of PipeWire, recorded from its monitor) and checks what was heard against the
# same file rendered on the virtual clock: every tone's pitch and length and
# every silence within a millisecond, and no drift from the first tone to
# the last.
#
# The program keeps time by the system clock; the sound server's sample
# clock is never quite the same (a sound card's crystal; a null sink runs
# some hundredths of a percent fast), and the program follows it in steps
# of a quarter millisecond in the rests, which it reports. So the recording,
# counted in the server's samples, may end some hundredths of a percent
# later or sooner than the rendering. What it must not do is drift beyond
# the steps the program reports; and those must follow the server's clock,
# measured here from the recording's growth against the system clock, give
# or take what the server changes in its own buffering.
#
# Usage: tests/e2e/sound_e2e.sh BUILD_DIR [SERVER [DRIVER]]      (as root)
#   BUILD_DIR holds tarvik and the toneprint tool (tools/toneprint/);
#   the path of tarvik itself is taken as well.
#   SERVER: pulseaudio (the default) or pipewire (see sound_servers.sh);
#   DRIVER: the driver the program plays through (alsa: through ALSA's
#   pulse plugin; the default: the
#   program's own choice; pipewire, or pulseaudio through pipewire-pulse).
#   SOUND_E2E_SONGS=FILE  another song file to play (default sound_e2e.SNG here)
#   SOUND_E2E_KEEP=1      keep the work folder (renders, capture, lists, logs)
#
# Exits 77 (skipped) when not root or when the server or its tools are not
# installed. A run in which the machine kept the program from
# running in time (the program's report tells of callbacks kept waiting, of
# changes that came late, of silence skipped to catch up, of waking late
# after a note) or the server ran dry (digital silence cut hard into a
# tone) is told and tried once more.
set -euo pipefail
# Nothing of the caller's locale.
export LC_ALL=C.UTF-8
unset LANGUAGE

here=$(cd "$(dirname "$0")" && pwd)
given=${1:?usage: $0 BUILD_DIR [SERVER [DRIVER]]}
server=${2:-pulseaudio}
driver=${3:-}
source "$here/sound_servers.sh"
if [[ -f $given ]]; then given=$(dirname "$given"); fi
build=$(cd "$given" && pwd)
songs=$(realpath -e "${SOUND_E2E_SONGS:-$here/sound_e2e.SNG}")
tolerance_ms=1.0        # each tone and each silence
pitch_tolerance=0.0005  # relative, a little under a cent
drift_tolerance_ms=2.0  # the last tone's onset beyond the steps reported
follow_tolerance_ms=15  # the steps against the server's clock
clock_limit_ppm=1000    # a server clock further off than 0.1% is broken

if [[ $(id -u) != 0 ]]; then
  echo "sound_e2e: needs root (a private sound server is started); skipped" >&2
  exit 77
fi
missing=$(sound_server_missing "$server")
if [[ -n $missing ]]; then
  echo "sound_e2e: ${missing% } not installed (see sound_servers.sh); skipped" >&2
  exit 77
fi
# ALSA reaches the server through its pulse plugin (libasound2-plugins).
if [[ $driver == alsa ]] && ! compgen -G "/usr/lib/*/alsa-lib/libasound_module_pcm_pulse.so" >/dev/null; then
  echo "sound_e2e: ALSA's pulse plugin (libasound2-plugins) not installed; skipped" >&2
  exit 77
fi

tarvik=$build/tarvik
[[ -x $tarvik ]] || { echo "sound_e2e: no tarvik in $build" >&2; exit 1; }
toneprint=$build/tools/toneprint/toneprint
if [[ ! -x $toneprint ]]; then
  toneprint=$(find "$build" -name toneprint -type f -perm -u+x -print -quit)
  [[ -n $toneprint ]] || { echo "sound_e2e: toneprint is not built in $build" >&2; exit 1; }
fi

# A sanitizer build reports what the sound libraries keep to the end.
export LSAN_OPTIONS="suppressions=$here/sound_lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
unset TARVIK_AUDIO XDG_STATE_HOME PULSE_SERVER PULSE_RUNTIME_PATH TARVIK_AUDIO_DRIVER SDL_AUDIODRIVER || true

work=$(mktemp -d /tmp/tarvik-sound-e2e.XXXXXX)
chmod 700 "$work"
keep=${SOUND_E2E_KEEP:-0}
record_pid=
meter_pid=
stop_servers() {
  local pid
  for pid in "$meter_pid" "$record_pid"; do
    [[ -n $pid ]] && kill "$pid" 2>/dev/null || true
  done
  for pid in "$meter_pid" "$record_pid"; do
    [[ -n $pid ]] && wait "$pid" 2>/dev/null || true
  done
  meter_pid=
  record_pid=
  sound_server_stop
}
cleanup() {
  stop_servers
  if [[ $keep == 1 ]]; then echo "sound_e2e: kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

# run_tarvik DIR AUDIO [DRIVER]: plays the song file in DIR (a copy, so whatever the
# program keeps stays there too), standard input and output not a terminal.
# The program reports on its sound device in its audio log (under HOME);
# that report and whatever reached standard error end up in DIR/tarvik.err.
run_tarvik() {
  local dir=$1 status=0 audio_log=$1/home/.local/state/tarvik/audio.log
  cp "$songs" "$dir/SONGS.SNG"
  rm -f "$audio_log"
  (cd "$dir" || exit 1
    [[ -z ${3:-} ]] || export TARVIK_AUDIO_DRIVER=$3
    # The program's own latency, whatever the caller's shell asks of PulseAudio.
    unset PULSE_LATENCY_MSEC
    HOME=$dir/home TARVIK_AUDIO=$2 "$tarvik" /P SONGS.SNG </dev/null >/dev/null 2>"$dir/tarvik.err") ||
    status=$?
  [[ -f $audio_log ]] && cat "$audio_log" >>"$dir/tarvik.err"
  if [[ $status != 0 ]] || grep -Eq "Sanitizer|runtime error" "$dir/tarvik.err"; then
    echo "sound_e2e: tarvik (TARVIK_AUDIO=$2) ended with $status" >&2
    sed 's/^/  /' "$dir/tarvik.err" >&2
    return 1
  fi
}

# clock_ppm GROWTH: how much faster the server's sample clock runs than the
# system clock, in parts per million, from lines "SECONDS BYTES" of the
# recording's size (16-bit mono at 48 kHz), by least squares.
clock_ppm() {
  awk '
    { t[++n] = $1; b[n] = $2 }
    END {
      if (n < 10) { print "nan"; exit }
      for (i = 1; i <= n; i++) { mt += t[i]; mb += b[i] }
      mt /= n; mb /= n
      for (i = 1; i <= n; i++) { sxy += (t[i] - mt) * (b[i] - mb); sxx += (t[i] - mt) ^ 2 }
      printf "%.1f\n", (sxy / sxx / 2 / 48000 - 1) * 1e6
    }' "$1"
}

# followed LOG: how far the program moved the sound to follow the server's
# clock, in ms (later positive).
followed() {
  sed -n 's/.*rests moved the sound \([0-9.]*\) ms \(later\|earlier\).*/\2 \1/p' "$1" |
    awk '{ v = $1 == "later" ? $2 : -$2 } END { printf "%.3f\n", v + 0 }'
}

# compare REFERENCE HEARD PPM FOLLOWED: toneprint's lists, both from the
# first tone on (the null sink drops the leading silence, so the starts are
# compared counted from the first tone); PPM is the server's clock against
# the system clock, FOLLOWED what the program moved the sound.
compare() {
  awk -v tol="$tolerance_ms" -v dtol="$drift_tolerance_ms" -v ftol="$follow_tolerance_ms" -v ptol="$pitch_tolerance" \
      -v ppm="$3" -v followed="$4" -v limit="$clock_limit_ppm" '
    function abs(x) { return x < 0 ? -x : x }
    FNR == 1 { file++ }
    /^#/ { next }
    file == 1 { kind[++n] = $1; start[n] = $2; dur[n] = $3; pitch[n] = $4; next }
    { hkind[++m] = $1; hstart[m] = $2; hdur[m] = $3; hpitch[m] = $4 }
    END {
      bad = 0; tones = 0; worst_tone = 0; worst_rest = 0; worst_pitch = 0
      # After a part heard wrong the lists may be out of step: stop there.
      for (i = 1; i <= n && i <= m; i++) {
        at = start[i] - start[1]
        if (kind[i] != hkind[i]) { printf "  part %d (%.1f ms after the first tone): %s rendered, %s heard\n", i, at, kind[i], hkind[i]; bad = 1; break }
        d = abs(hdur[i] - dur[i])
        if (kind[i] == "tone") { tones++; if (d > worst_tone) worst_tone = d } else if (d > worst_rest) worst_rest = d
        if (d > tol) { printf "  part %d (%s %.1f ms after the first tone): %.3f ms rendered, %.3f ms heard\n", i, kind[i], at, dur[i], hdur[i]; bad++ }
        if (kind[i] == "tone" && pitch[i] > 0 && hpitch[i] > 0) {
          p = abs(hpitch[i] - pitch[i]) / pitch[i]
          if (p > worst_pitch) worst_pitch = p
          if (p > ptol) { printf "  part %d (tone %.1f ms after the first): %.3f Hz rendered, %.3f Hz heard\n", i, at, pitch[i], hpitch[i]; bad++ }
        } else if (kind[i] == "tone" && (pitch[i] > 0) != (hpitch[i] > 0)) {
          printf "  part %d (tone %.1f ms after the first): pitch %.3f Hz rendered, %.3f Hz heard\n", i, at, pitch[i], hpitch[i]; bad++
        }
        if (bad > 10) { print "  ..."; break }
      }
      if (m != n) { printf "  %d parts rendered, %d heard\n", n, m; bad = 1 }
      if (bad) exit 1
      span = start[n] - start[1]
      shift = (hstart[m] - hstart[1]) - span
      owed = span * ppm / 1e6
      printf "sound_e2e: %d tones and %d silences over %.1f s; worst error: tone %.3f ms, silence %.3f ms, pitch %.4f%%\n", \
        tones, n - tones, (start[n] + dur[n] - start[1]) / 1000, worst_tone, worst_rest, 100 * worst_pitch
      printf "sound_e2e: the last tone came %+.3f ms after its place in the rendering, %+.3f ms beyond the steps reported (drift);\n", \
        shift, shift - followed
      printf "  the steps, %+.3f ms, against the server clock (%+.1f ppm, %+.3f ms): %+.3f ms\n", followed, ppm, owed, followed - owed
      if (abs(shift - followed) > dtol) { print "  the song file drifted"; exit 1 }
      if (ppm != ppm + 0 || abs(ppm) > limit) { printf "  the server clock cannot be measured or runs off by more than %d ppm\n", limit; exit 1 }
      if (abs(followed - owed) > ftol) { print "  the program did not follow the server clock"; exit 1 }
    }' "$1" "$2"
}

# The reference: everything the program plays, on the virtual clock.
mkdir -m 700 "$work/reference" "$work/reference/home"
run_tarvik "$work/reference" "file:$work/reference/reference.wav" || exit 1
"$toneprint" --precise "$work/reference/reference.wav" >"$work/reference/tones.txt"
echo "sound_e2e: rendered $(head -n 1 "$work/reference/tones.txt" | sed 's/^# //')"

# attempt N: one run in $work/N. 0 passed, 1 failed, 2 failed after the
# machine kept the program from running in time.
attempt() {
  local dir=$work/$1
  # The server's HOME is the program's too.
  sound_server_start "$server" "$dir" || return 1

  local capture=$dir/capture.wav
  # On PipeWire the smallest cycle any client asks for is every client's,
  # rounded down to a power of two: through PipeWire's own protocol 50 ms
  # leaves the program's own (5.3 to 21.3 ms) in force; through
  # pipewire-pulse, whose stream for the program asks for 5.3 ms cycles
  # anyway, the recorder asks for 20 ms.
  local record_ms=10
  if [[ $server == pipewire ]]; then
    record_ms=20
    [[ $driver == pipewire ]] && record_ms=50
  fi
  parecord -d tsink.monitor --rate=48000 --channels=1 --format=s16le --file-format=wav \
    --latency-msec="$record_ms" "$capture" &
  record_pid=$!
  # A fresh null sink first runs on its longest latency, about two seconds,
  # before it takes the recorder's: a stream started meanwhile hears nothing
  # for that long after its first buffer and then skips the silence it owes
  # in the song's rests. So the song starts once the capture has begun.
  local waited=0
  while [[ $(stat -c %s "$capture" 2>/dev/null || echo 0) -le 44 ]]; do
    if ((++waited > 500)); then
      echo "sound_e2e: the recorder heard nothing in 10 s" >&2
      return 1
    fi
    sleep 0.02
  done
  # The server's clock: the recording's size against the system clock.
  (
    while :; do
      echo "$EPOCHREALTIME $(stat -c %s "$capture")"
      sleep 0.2
    done
  ) >"$dir/growth.txt" &
  meter_pid=$!

  local status=0
  run_tarvik "$dir" device "$driver" || status=1
  sleep 0.3
  kill "$meter_pid"
  wait "$meter_pid" 2>/dev/null || true
  meter_pid=
  kill -INT "$record_pid"
  wait "$record_pid" || true
  record_pid=
  stop_servers

  local log=$dir/tarvik.err
  [[ $status == 0 ]] || return 1
  echo "sound_e2e: the program's report on the sound device ($server server):"
  sed 's/^/  /' "$log"
  "$toneprint" --precise "$capture" >"$dir/tones.txt"
  # Digital silence cut hard into a tone is the server's doing: the
  # program's tones start and stop band-limited.
  if grep -q "^# dropout" "$dir/tones.txt"; then
    echo "sound_e2e: the sound server ran dry (ms into the recording, ms long):"
    grep "^# dropout" "$dir/tones.txt" | sed 's/^# dropout */  /'
    keep=1
    return 2
  fi
  compare "$work/reference/tones.txt" "$dir/tones.txt" "$(clock_ppm "$dir/growth.txt")" "$(followed "$log")" && return 0
  echo "sound_e2e: wrong sound (rendered: $work/reference/tones.txt, heard: $dir/tones.txt)"
  keep=1
  if grep -Eq ", [1-9][0-9]* (longer than|underruns)|came late|silence skipped|woke late|ran dry" "$log"; then
    echo "sound_e2e: the machine kept the program or its sound thread waiting"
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
