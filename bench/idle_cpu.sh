#!/usr/bin/env bash
# An idle Tarvik uses no measurable CPU: started on the demo song file in an
# 80x25 tmux window and left alone on its main screen, its user and system
# time over a few seconds must stay under the limit.
#
# Usage: bench/idle_cpu.sh BINARY [SECONDS]      (e.g. build/tarvik; default 5)
#   IDLE_CPU_LIMIT_PERCENT   the limit (default 1)
set -euo pipefail
source "$(dirname "$0")/../tests/e2e/terminal_lib.sh"
e2e_init idle_cpu "${1:?usage: $0 BINARY [SECONDS]}"
seconds=${2:-5}
limit_percent=${IDLE_CPU_LIMIT_PERCENT:-1}

# utime + stime of a process, in clock ticks (fields 14 and 15; the command
# name before them may hold blanks, so count from its closing parenthesis).
cpu_ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }

e2e_open 80 25
e2e_run "exec '$e2e_binary' DEMO.SNG"
e2e_wait_for 10 e2e_program_screen_shown || e2e_fail "the program's screen did not come up"
pid=$(e2e_format "#{pane_pid}")
[[ -r /proc/$pid/stat ]] || e2e_fail "no process $pid"
sleep 1  # start-up work done

hz=$(getconf CLK_TCK)
before=$(cpu_ticks "$pid")
sleep "$seconds"
after=$(cpu_ticks "$pid")
used=$((after - before))
percent=$(awk -v t="$used" -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * t / hz / s }')
echo "idle_cpu: $used ticks of 1/$hz s in $seconds s: $percent% CPU (limit $limit_percent%)"
e2e_send C-c
awk -v p="$percent" -v l="$limit_percent" 'BEGIN { exit !(p <= l) }' || e2e_fail "idle CPU $percent% is over $limit_percent%"
