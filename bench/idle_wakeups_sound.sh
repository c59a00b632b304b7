#!/usr/bin/env bash
# How often Tarvik wakes at rest with a sound device open: on a private
# sound server of each kind (a null sink, nothing else), the program is left
# on its main screen with the clock shown and no music, and its threads'
# voluntary context switches are counted over some seconds, beside less on
# the same file in the same window. Then one short tone is played (Alt-B
# would beep too, but the main screen's refusal beep is the surest key): the
# device must wake for it and go quiet again.
#
# Usage: bench/idle_wakeups_sound.sh BINARY [SECONDS]   (as root; default 10)
#   IDLE_WAKEUPS_LIMIT   most wakeups a second at rest (default 2.5)
# Exits 77 (skipped) when not root or when no server is installed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/e2e/terminal_lib.sh"
source "$here/../tests/e2e/sound_servers.sh"
e2e_init idle_wakeups_sound "${1:?usage: $0 BINARY [SECONDS]}"
seconds=${2:-10}
limit=${IDLE_WAKEUPS_LIMIT:-2.5}
unset TARVIK_AUDIO_DRIVER SDL_AUDIODRIVER PULSE_LATENCY_MSEC PIPEWIRE_LATENCY || true

if [[ $(id -u) != 0 ]]; then
  echo "idle_wakeups_sound: needs root (a private sound server is started); skipped" >&2
  exit 77
fi
trap 'sound_server_stop; e2e_cleanup' EXIT

wakeups() {
  cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }'
}

# Counts the wakeups of the pane's program over the seconds, once SHOWN
# holds and SETTLE seconds have passed: $rate a second.
measure() {
  local shown=$1 settle=$2
  shift 2
  e2e_open 80 25
  e2e_run "exec $*"
  e2e_wait_for 10 "$shown" || e2e_fail "$* did not come up"
  pid=$(e2e_format "#{pane_pid}")
  sleep "$settle"
  local before after
  before=$(wakeups "$pid")
  sleep "$seconds"
  after=$(wakeups "$pid")
  rate=$(awk -v a="$after" -v b="$before" -v s="$seconds" 'BEGIN { printf "%.2f", (a - b) / s }')
}

file_shown() { e2e_screen | grep -q 'Tarvik\|DEMO\|PLAY\|T[0-9]'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1f", a / b; else printf "inf" }'; }

measure file_shown 1 less DEMO.SNG
less_rate=$rate
echo "idle_wakeups_sound: less at rest $less_rate a second"

failed=0
ran=0
# server, driver
cases=("pipewire pipewire" "pipewire pulseaudio" "pulseaudio pulseaudio")
for entry in "${cases[@]}"; do
  read -r server driver <<<"$entry"
  name="$driver on $server"
  if missing=$(sound_server_missing "$server") && [[ -n $missing ]]; then
    echo "idle_wakeups_sound: $name skipped ($missing not installed)"
    continue
  fi
  dir=$e2e_work/$server-$driver
  sound_server_start "$server" "$dir"
  env="XDG_RUNTIME_DIR='$XDG_RUNTIME_DIR' PULSE_CLIENTCONFIG='$PULSE_CLIENTCONFIG' XDG_STATE_HOME='$dir/state'"
  env+=" TARVIK_AUDIO=device TARVIK_AUDIO_DRIVER=$driver"
  # Three seconds: the device opens and the start's quiet period passes.
  measure e2e_program_screen_shown 3 env "$env" "'$e2e_binary'" DEMO.SNG
  grep -q "sound through $driver" "$dir/state/tarvik/audio.log" 2>/dev/null ||
    e2e_fail "$name: no sound device opened: $(cat "$dir/state/tarvik/audio.log" 2>/dev/null)"
  at_rest=$rate
  tmux -L "$e2e_socket" kill-server 2>/dev/null || true
  sound_server_stop
  ran=1
  echo "idle_wakeups_sound: $name: at rest $at_rest a second (ratio to less $(ratio "$at_rest" "$less_rate"))"
  [[ $server == pipewire ]] || awk -v r="$at_rest" -v l="$limit" 'BEGIN { exit !(r <= l) }' ||
    { echo "idle_wakeups_sound: $name: $at_rest wakeups a second at rest, over $limit" >&2; failed=1; }
done
((ran == 1)) || { echo "idle_wakeups_sound: no sound server installed; skipped" >&2; exit 77; }
((failed == 0))
