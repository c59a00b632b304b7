#!/usr/bin/env bash
# Another program adds a song to the song file while the program has it
# open. Saving then asks before overwriting (NO by default): NO keeps the
# other program's song and says the songs were not saved; YES writes the
# program's songs over it.
#
# Usage: tests/e2e/save_changed_file.sh BINARY   (e.g. build/tarvik)
set -euo pipefail
source "$(dirname "$0")/terminal_lib.sh"
e2e_init save_changed_file "${1:?usage: $0 BINARY}"

songs=$e2e_work/SONGS.SNG
printf 'Alpha\r\nT255L64C\r\nBravo\r\nT255L64D\r\nCharlie\r\nT255L64E\r\n' > "$songs"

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
file_is() { [[ $(<"$songs") == "$1" ]]; }
# A pull-down throws away keys typed ahead of it: wait until it is up.
save() {
  e2e_send C-f
  expect "$1" "Append"
  e2e_send Enter
}

question="The song file was changed by another program. Overwrite it?"

e2e_open 80 25
e2e_run "'$e2e_binary' SONGS; echo \$? > exit.code"
expect "open" "Current .SNG file:              SONGS"
expect "open" "Charlie"

# A change here: the first song deleted.
e2e_send F3 Delete
expect "delete" "Delete selected songs ?"
e2e_send Enter
expect_gone "delete" "Alpha"

# Meanwhile another program appends a song.
theirs=$(printf 'Alpha\r\nT255L64C\r\nBravo\r\nT255L64D\r\nCharlie\r\nT255L64E\r\nDelta\r\nT255L64F\r\n')
printf 'Delta\r\nT255L64F\r\n' >> "$songs"

save "first save"
expect "first save" "$question"
# Enter takes the default, NO.
e2e_send Enter
expect "first save" "Songs not saved."
file_is "$theirs" || e2e_fail "first save: the other program's song was overwritten"
e2e_send Escape
expect_gone "first save" "Songs not saved."

save "second save"
expect "second save" "$question"
e2e_send Down
e2e_send Enter
ours=$(printf 'Bravo\r\nT255L64D\r\nCharlie\r\nT255L64E\r\n')
e2e_wait_for 5 file_is "$ours" || e2e_fail "second save: YES did not write the songs: $(cat -A "$songs")"
expect_gone "second save" "$question"
ls -A "$e2e_work" | grep -q '^\.SONGS' && e2e_fail "second save: a temporary is left: $(ls -A "$e2e_work")"

# Saved: leaving asks nothing.
e2e_send Escape
e2e_wait_for 10 e2e_files_written exit.code || e2e_fail "leave: the program did not end"
e2e_check_no_sanitizer_report
[[ $(<"$e2e_work/exit.code") == 0 ]] || e2e_fail "leave: exit code $(<"$e2e_work/exit.code")"
echo "save_changed_file: ok"
