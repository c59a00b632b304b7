#!/usr/bin/env bash
# Ctrl-C on the running program, and SIGTERM or any other signal that ends
# a process from outside: either way it ends with exit code 1 (Ctrl-Break)
# and leaves the terminal as it found it (settings, visible cursor, normal
# screen).
#
# Usage: tests/e2e/terminal_break.sh BINARY      (e.g. build/tarvik)
set -euo pipefail
source "$(dirname "$0")/terminal_lib.sh"
e2e_init terminal_break "${1:?usage: $0 BINARY}"

# Starts the program, waits for its screen, ends it with the given action and
# checks the way out.
run_and_end() {
  local what=$1
  e2e_open 80 25
  e2e_run "stty -a > stty.before; tput cnorm; '$e2e_binary' DEMO.SNG; echo \$? > exit.code; stty -a > stty.after"
  e2e_wait_for 10 e2e_program_screen_shown || e2e_fail "$what: the program's screen did not come up"
  sleep 0.5
  "$2"
  e2e_wait_for 10 e2e_files_written exit.code stty.after || e2e_fail "$what: the program did not end"

  e2e_check_no_sanitizer_report
  local code
  code=$(<"$e2e_work/exit.code")
  [[ $code == 1 ]] || e2e_fail "$what: exit code $code, expected 1"
  diff -u "$e2e_work/stty.before" "$e2e_work/stty.after" >&2 || e2e_fail "$what: terminal settings differ after the exit"
  [[ $(e2e_format "#{alternate_on}") == 0 ]] || e2e_fail "$what: still on the alternate screen"
  [[ $(e2e_format "#{cursor_flag}") == 1 ]] || e2e_fail "$what: the cursor is hidden"
  e2e_prompt_shown || e2e_fail "$what: the shell's screen did not come back"
  rm -f "$e2e_work/exit.code" "$e2e_work/stty.before" "$e2e_work/stty.after"
  echo "terminal_break: $what ok"
}

press_ctrl_c() { e2e_send C-c; }
signal_to_send=TERM
send_signal() {
  local pid
  pid=$(pgrep -P "$(e2e_format "#{pane_pid}")" -f "$e2e_binary") || e2e_fail "no program process"
  kill -s "$signal_to_send" "$pid"
}

run_and_end Ctrl-C press_ctrl_c
for signal_to_send in TERM QUIT USR1 USR2 ALRM PIPE XCPU XFSZ; do
  run_and_end "SIG$signal_to_send" send_signal
done
