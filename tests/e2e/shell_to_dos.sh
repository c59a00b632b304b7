#!/usr/bin/env bash
# Alt D hands the terminal to $SHELL in the current directory (normal screen,
# visible cursor, one line about "exit"), and after "exit" the program's
# screen comes back as it was; Ctrl-C in the shell does not end the program;
# keys meant for the shell never act in the program.
#
# Usage: tests/e2e/shell_to_dos.sh BINARY      (e.g. build/tarvik)
set -euo pipefail
source "$(dirname "$0")/terminal_lib.sh"
e2e_init shell_to_dos "${1:?usage: $0 BINARY}"

shell_greeting_shown() { e2e_screen | grep -q 'Type exit to return to Tarvik.'; }

e2e_open 80 25
e2e_run "SHELL=/bin/sh '$e2e_binary' DEMO.SNG; echo \$? > exit.code"
e2e_wait_for 10 e2e_program_screen_shown || e2e_fail "the program's screen did not come up"
sleep 0.5
# All but the Status Line, whose clock runs on.
before=$(e2e_screen | head -n 24)
e2e_send M-d
e2e_wait_for 10 shell_greeting_shown || e2e_fail "Alt D showed no shell"
[[ $(e2e_format "#{alternate_on}") == 0 ]] || e2e_fail "the shell runs on the alternate screen"
[[ $(e2e_format "#{cursor_flag}") == 1 ]] || e2e_fail "the cursor is hidden in the shell"
e2e_run "pwd > shell.ran"
e2e_wait_for 10 e2e_files_written shell.ran || e2e_fail "the shell did not run the command"
[[ $(<"$e2e_work/shell.ran") == "$(cd "$e2e_work" && pwd)" ]] || e2e_fail "the shell ran in $(<"$e2e_work/shell.ran")"
# Ctrl-C belongs to the shell: the program waiting for it goes on.
e2e_send C-c
sleep 0.3
e2e_run "exit"
e2e_wait_for 10 e2e_program_screen_shown || e2e_fail "the program's screen did not come back"
sleep 0.5
[[ $(e2e_screen | head -n 24) == "$before" ]] || e2e_fail "the screen differs after the shell"

# Keys that come with Alt D (typed fast, pasted) and those typed with "exit"
# that the shell leaves unread were meant for the shell: none acts in the
# program afterwards (j would move the bar, Space start moving a song, Enter
# ask to exit, Del ask to delete).
shell_shown() { [[ $(e2e_format "#{alternate_on}") == 0 ]]; }
e2e_send M-d j Space Enter DC
e2e_wait_for 10 shell_shown || e2e_fail "Alt D with keys after it showed no shell"
sleep 0.5
e2e_send exit Enter j Space Enter DC
e2e_wait_for 10 e2e_program_screen_shown || e2e_fail "the program's screen did not come back after the keys"
sleep 0.5
[[ $(e2e_screen | head -n 24) == "$before" ]] || e2e_fail "keys meant for the shell acted in the program"
e2e_send Escape
e2e_wait_for 10 e2e_files_written exit.code || e2e_fail "the program did not end"
e2e_check_no_sanitizer_report
[[ $(<"$e2e_work/exit.code") == 0 ]] || e2e_fail "exit code $(<"$e2e_work/exit.code")"
echo "shell_to_dos: ok"
