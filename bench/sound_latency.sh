#!/usr/bin/env bash
# Sound within 45 ms of the note on PulseAudio, 30 ms on PipeWire: on a
# private null sink of each server, the time from a note's clock event to
# its first sample at the sink (sound_latency_probe), through each of the
# program's paths: PulseAudio, PipeWire's own, and PulseAudio's through
# pipewire-pulse. Each path is measured twice: with rests of 150-250 ms,
# the device playing throughout, and with rests of two seconds, after each
# of which a device that pauses at rest (all but PipeWire's own stream) has
# paused and the note wakes it.
#
# Usage: bench/sound_latency.sh BUILD_DIR [NOTES]      (as root; default 40)
#   REST_NOTES   how many notes after a long rest (default 8)
#   BUILD_DIR was configured with TARVIK_BENCH=ON (bench/sound_latency_probe).
#   SOUND_LATENCY_ONLY="SERVER DRIVER" measures that case alone.
# Exits 77 (skipped) when not root, or when no server is installed; a
# server that is missing skips its own cases only.
set -euo pipefail
export LC_ALL=C.UTF-8
unset LANGUAGE TARVIK_AUDIO_DRIVER SDL_AUDIODRIVER PULSE_LATENCY_MSEC PIPEWIRE_LATENCY || true
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/e2e/sound_servers.sh"
build=$(cd "${1:?usage: $0 BUILD_DIR [NOTES]}" && pwd)
notes=${2:-40}
rest_notes=${REST_NOTES:-8}

if [[ $(id -u) != 0 ]]; then
  echo "sound_latency: needs root (a private sound server is started); skipped" >&2
  exit 77
fi
probe=$(find "$build" -name sound_latency_probe -type f -perm -u+x -print -quit)
[[ -n $probe ]] || { echo "sound_latency: sound_latency_probe is not built in $build (TARVIK_BENCH=ON)" >&2; exit 1; }

work=$(mktemp -d /tmp/tarvik-sound-latency.XXXXXX)
trap 'sound_server_stop; rm -rf "$work"' EXIT

# server, driver, limit in ms. On a PipeWire server the program speaks
# PipeWire's own protocol unless told otherwise; through pipewire-pulse,
# which keeps a buffer of its own besides, it is only to stay in line.
cases=(
  "pulseaudio pulseaudio 45"
  "pipewire pipewire 30"
  "pipewire pulseaudio 60"
)
ran=0
failed=0
for entry in "${cases[@]}"; do
  read -r server driver limit <<<"$entry"
  [[ -z ${SOUND_LATENCY_ONLY:-} || $SOUND_LATENCY_ONLY == "$server $driver" ]] || continue
  name="$driver on $server"
  if missing=$(sound_server_missing "$server") && [[ -n $missing ]]; then
    echo "sound_latency: $name skipped ($missing not installed)"
    continue
  fi
  dir=$work/$server-$driver
  sound_server_start "$server" "$dir"
  # On PipeWire the smallest cycle any client asks for is everyone's: the
  # recorder asks for no less than the program does.
  fragment=5
  [[ $server == pipewire ]] && fragment=10
  for run in "short $notes 150" "paused $rest_notes 2000"; do
    read -r kind count rest <<<"$run"
    label="$name, $([[ $kind == short ]] && echo "short rests" || echo "after 2 s rests")"
    status=0
    TARVIK_AUDIO_DRIVER=$driver "$probe" --notes "$count" --rest-ms "$rest" --fragment-ms "$fragment" \
      --log "$dir/audio-$kind.log" >"$dir/probe-$kind.txt" || status=$?
    summary=$(grep '^latency:' "$dir/probe-$kind.txt" || true)
    if [[ $status != 0 || -z $summary ]]; then
      echo "sound_latency: $label: the probe failed" >&2
      cat "$dir/probe-$kind.txt" "$dir/audio-$kind.log" >&2
      failed=1
      continue
    fi
    ran=1
    echo "sound_latency: $label: ${summary#latency: } (limit $limit ms)"
    sed 's/^/  /' "$dir/audio-$kind.log"
    max=$(sed 's/.*max \([0-9.]*\) ms.*/\1/' <<<"$summary")
    glitches=$(sed 's/.*ms, \([0-9]*\) glitches.*/\1/' <<<"$summary")
    if awk -v m="$max" -v l="$limit" 'BEGIN { exit !(m > l) }'; then
      echo "sound_latency: $label: over the limit" >&2
      failed=1
    fi
    if [[ $glitches != 0 ]]; then
      echo "sound_latency: $label: the server ran dry" >&2
      failed=1
    fi
  done
  sound_server_stop
done
((failed == 0)) || exit 1
((ran == 1)) || { echo "sound_latency: no sound server installed; skipped" >&2; exit 77; }
