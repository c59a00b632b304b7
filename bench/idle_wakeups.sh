#!/usr/bin/env bash
# How often an idle Tarvik wakes: started on the demo song file in an 80x25
# tmux window, left on its main screen with the clock shown and no music,
# its threads' voluntary context switches (each one a sleep that ended) are
# counted over some seconds, beside a peer program that idles the same way in
# the same window (less, and vim without its settings, on the same file).
# Then one song is played on the silent back end: its wakeups are set beside
# the notes it plays.
#
# Usage: bench/idle_wakeups.sh BINARY [SECONDS]      (default 10)
#   IDLE_WAKEUPS_LIMIT   most wakeups a second at rest (default 2.5: two for
#                        the clock, and room for the odd signal)
set -euo pipefail
source "$(dirname "$0")/../tests/e2e/terminal_lib.sh"
e2e_init idle_wakeups "${1:?usage: $0 BINARY [SECONDS]}"
seconds=${2:-10}
limit=${IDLE_WAKEUPS_LIMIT:-2.5}

# Voluntary switches of every thread of a process.
wakeups() {
  cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }'
}

# Runs COMMAND in a fresh window until SHOWN holds, then counts its wakeups
# over the seconds: wakeups a second in $rate (no subshell: the window
# count must go on).
measure() {
  local shown=$1
  shift
  e2e_open 80 25
  e2e_run "exec $*"
  e2e_wait_for 10 "$shown" || e2e_fail "$* did not come up"
  local pid
  pid=$(e2e_format "#{pane_pid}")
  sleep 1  # start-up work done
  local before after
  before=$(wakeups "$pid")
  sleep "$seconds"
  after=$(wakeups "$pid")
  rate=$(awk -v a="$after" -v b="$before" -v s="$seconds" 'BEGIN { printf "%.2f", (a - b) / s }')
}

file_shown() { e2e_screen | grep -q 'Tarvik\|DEMO\|PLAY\|T[0-9]'; }

measure e2e_program_screen_shown "'$e2e_binary' DEMO.SNG"
tarvik=$rate
measure file_shown less DEMO.SNG
less_rate=$rate
vim_rate=""
if command -v vim >/dev/null; then
  measure file_shown vim -u NONE DEMO.SNG
  vim_rate=$rate
fi

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1f", a / b; else printf "inf" }'; }
echo "idle_wakeups: tarvik at rest $tarvik a second; less $less_rate (ratio $(ratio "$tarvik" "$less_rate"))${vim_rate:+; vim -u NONE $vim_rate (ratio $(ratio "$tarvik" "$vim_rate"))}"

# Playing silently: a song of four notes of a second each and a second's
# rest, played by /P. Over three seconds inside it each note needs two
# wakeups, for its tone and for the silence its articulation leaves.
printf 'Four notes\r\nT60 L4 C D E F P4\r\n' >"$e2e_work/FOUR.SNG"
e2e_open 80 25
e2e_run "exec '$e2e_binary' /P FOUR.SNG"
pid=$(e2e_format "#{pane_pid}")
sleep 1.5
before=$(wakeups "$pid")
sleep 3
after=$(wakeups "$pid")
echo "idle_wakeups: playing silently, one note a second: $(awk -v a="$after" -v b="$before" 'BEGIN { printf "%.2f", (a - b) / 3 }') wakeups a second"

awk -v r="$tarvik" -v l="$limit" 'BEGIN { exit !(r <= l) }' || e2e_fail "$tarvik wakeups a second at rest, over $limit"
