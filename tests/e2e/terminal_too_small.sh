#!/usr/bin/env bash
# A window narrower than 80 columns or shorter than 25 rows fails the
# start-up check: the message, exit code 1, and the screen left untouched.
#
# Usage: tests/e2e/terminal_too_small.sh BINARY  (e.g. build/tarvik)
set -euo pipefail
source "$(dirname "$0")/terminal_lib.sh"
e2e_init terminal_too_small "${1:?usage: $0 BINARY}"

for size in 79x25 80x24 40x10; do
  columns=${size%x*}
  rows=${size#*x}
  message="Tarvik needs a window of 80 x 25 or more; this one is $columns x $rows."
  e2e_open "$columns" "$rows"
  rm -f "$e2e_work/exit.code" "$e2e_work/stty.after"
  e2e_run "stty -a > stty.before; echo MARK-BEFORE; '$e2e_binary' DEMO.SNG; echo \$? > exit.code; stty -a > stty.after"
  e2e_wait_for 10 e2e_files_written exit.code stty.after || e2e_fail "$size: the program did not end"
  e2e_check_no_sanitizer_report
  code=$(<"$e2e_work/exit.code")
  [[ $code == 1 ]] || e2e_fail "$size: exit code $code, expected 1"
  # The message may be wrapped in a narrow window: compare without line ends.
  e2e_screen | tr -d '\n' | grep -qF "$message" || e2e_fail "$size: no start-up failure message"
  e2e_screen | grep -q MARK-BEFORE || e2e_fail "$size: the screen was cleared"
  diff -u "$e2e_work/stty.before" "$e2e_work/stty.after" >&2 || e2e_fail "$size: terminal settings changed"
  echo "terminal_too_small: $size ok"
done
