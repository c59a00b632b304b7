#!/usr/bin/env bash
# Keys a user presses out of habit reach a name box through the real key
# decoding: Ctrl-S, Ctrl-E and Ctrl-F (the Menu Bar's keys) and Tab are
# refused there, so File > Copy makes the file of the letters alone, and
# the Status Line says what was written. Ins on the main screen then makes
# a song in insert mode, shown on the editor's Status Line, and Esc on it
# untouched takes it back.
#
# Usage: tests/e2e/name_boxes.sh BINARY   (e.g. build/tarvik)
set -euo pipefail
source "$(dirname "$0")/terminal_lib.sh"
e2e_init name_boxes "${1:?usage: $0 BINARY}"

printf 'Alpha\r\nT255L64C\r\nBravo\r\nT255L64D\r\nCharlie\r\nT255L64E\r\n' > "$e2e_work/SONGS.SNG"

shows() { e2e_screen | grep -qF -- "$1"; }
gone() { ! shows "$1"; }
expect() {
  local what=$1 text=$2
  e2e_wait_for 5 shows "$text" || e2e_fail "$what: \"$text\" not on the screen"
}
expect_gone() {
  local what=$1 text=$2
  e2e_wait_for 5 gone "$text" || e2e_fail "$what: \"$text\" still on the screen"
}
song_files() { (cd "$e2e_work" && ls -A | tr '\n' ' '); }

e2e_open 80 25
e2e_run "'$e2e_binary' SONGS; echo \$? > exit.code"
expect "open" "Current .SNG file:              SONGS"

# File > Copy; a pull-down drops keys typed ahead of it.
e2e_send C-f
expect "copy" "Append"
e2e_send c
expect "copy" "Enter new file name to copy songs."
e2e_send a C-s C-e C-f Tab b
expect "copy" "[ab "
e2e_send Enter
e2e_wait_for 5 e2e_files_written AB.SNG || e2e_fail "copy: AB.SNG not written; files: $(song_files)"
# No name with a control character in it.
if (cd "$e2e_work" && ls -A | LC_ALL=C grep -aq '[[:cntrl:]]'); then
  e2e_fail "copy: a file named with a control character: $(cd "$e2e_work" && ls -A | cat -A | tr '\n' ' ')"
fi
cmp -s "$e2e_work/AB.SNG" "$e2e_work/SONGS.SNG" || e2e_fail "copy: AB.SNG does not hold the songs"
expect "copy" "3 songs saved to AB.SNG."
expect "copy" "Current .SNG file:                 AB"
# The notice goes by itself.
e2e_wait_for 8 gone "3 songs saved to AB.SNG." || e2e_fail "copy: the notice stays"

# Ins makes a song: the editor is in insert mode and says so.
e2e_send IC
expect "create" "Enter=Exit   Esc=Cancel"
expect "create" "<Ins>push"
# Esc with nothing typed takes the new song back.
e2e_send Escape
expect "create" "Current .SNG file:"
expect_gone "create" "Enter=Exit   Esc=Cancel"

# Nothing changed: Esc leaves at once.
e2e_send Escape
e2e_wait_for 10 e2e_files_written exit.code || e2e_fail "leave: the program did not end (unsaved changes?)"
e2e_check_no_sanitizer_report
[[ $(<"$e2e_work/exit.code") == 0 ]] || e2e_fail "leave: exit code $(<"$e2e_work/exit.code")"
echo "name_boxes: ok"
