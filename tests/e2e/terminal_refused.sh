#!/usr/bin/env bash
# A terminal that cannot place the cursor (TERM=dumb) or whose type is not
# known cannot show the screen: one line says so, exit code 1, the terminal
# settings as they were, nothing drawn. The start-up refusals are said once.
#
# Usage: tests/e2e/terminal_refused.sh BINARY  (e.g. build/tarvik)
set -euo pipefail
source "$(dirname "$0")/terminal_lib.sh"
e2e_init terminal_refused "${1:?usage: $0 BINARY}"

# Lines the window wrapped are joined again.
count() { tmux -L "$e2e_socket" capture-pane -p -J -t e2e | grep -oF -- "$1" | wc -l; }

# Each run in a fresh window, so that a count sees this run alone.
refused() {
  local label=$1 size=$2 command=$3 expected=$4
  e2e_open "${size%x*}" "${size#*x}"
  e2e_run "stty -a > stty.before; echo MARK-BEFORE; $command; echo \$? > exit.code; stty -a > stty.after"
  e2e_wait_for 10 e2e_files_written exit.code stty.after || e2e_fail "$label: the program did not end"
  e2e_check_no_sanitizer_report
  [[ $(<"$e2e_work/exit.code") == 1 ]] || e2e_fail "$label: exit code $(<"$e2e_work/exit.code"), expected 1"
  [[ $(count "$expected") == 1 ]] || e2e_fail "$label: \"$expected\" shown $(count "$expected") times, expected once"
  e2e_screen | grep -q MARK-BEFORE || e2e_fail "$label: the screen was cleared"
  [[ $(e2e_format "#{alternate_on}") == 0 ]] || e2e_fail "$label: the terminal was taken over"
  diff -u "$e2e_work/stty.before" "$e2e_work/stty.after" >&2 || e2e_fail "$label: terminal settings changed"
  rm -f "$e2e_work/exit.code" "$e2e_work/stty.before" "$e2e_work/stty.after"
  echo "terminal_refused: $label ok"
}

program="'$e2e_binary' DEMO.SNG"
refused dumb 80x25 "TERM=dumb $program" \
  "This terminal cannot show Tarvik's screen: TERM=dumb cannot move the cursor."
refused unknown 80x25 "TERM=no-such-terminal $program" \
  "This terminal cannot show Tarvik's screen: TERM=no-such-terminal is not a known terminal type."
refused "too small" 79x25 "$program" "Tarvik needs a window of 80 x 25 or more; this one is 79 x 25."
refused "no terminal" 80x25 "$program </dev/null" "Tarvik needs a terminal; without one only /P and /X work."
