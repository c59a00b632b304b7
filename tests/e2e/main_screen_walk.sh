#!/usr/bin/env bash
# The main screen in a real terminal with the real key decoding: open a file
# of 30 songs, jump by letter, page, select three, play them, move a song
# and put it back with Esc, delete two and undelete them, leave with Esc.
#
# Usage: tests/e2e/main_screen_walk.sh BINARY   (e.g. build/tarvik)
set -euo pipefail
source "$(dirname "$0")/terminal_lib.sh"
e2e_init main_screen_walk "${1:?usage: $0 BINARY}"

titles=(Alpha Bravo Charlie Delta Echo Foxtrot Golf Hotel India Juliet Kilo Lima Mike November Oscar
        Papa Quebec Romeo Sierra Tango Uniform Victor Whiskey X-ray Yankee Zulu Mango Melon Olive Peach)
for title in "${titles[@]}"; do printf '%s\r\nT255L64C\r\n' "$title"; done > "$e2e_work/SONGS.SNG"
cp "$e2e_work/SONGS.SNG" "$e2e_work/SONGS.ORIG"

shows() { e2e_screen | grep -qF -- "$1"; }
# Row $1 (from 0) of the screen.
row() { e2e_screen | sed -n "$(($1 + 1))p"; }
expect() {
  local what=$1 text=$2
  e2e_wait_for 5 shows "$text" || e2e_fail "$what: \"$text\" not on the screen"
}
# The song list in the order the Display of Songs shows it, rows 1-21.
listed() { e2e_screen | sed -n '2,22p' | cut -c1-36 | sed 's/^.  *//; s/ *$//' | grep -v '^$' | tr '\n' ' '; }

e2e_open 80 25
e2e_run "'$e2e_binary' SONGS; echo \$? > exit.code"
expect "open" "1 of  30"
expect "open" "Current .SNG file:              SONGS"

e2e_send M
expect "letter jump" "13 of  30"
e2e_send NPage
expect "page down" "of  30"
e2e_send Home
expect "home" "1 of  30"

e2e_send F3 Down F3 Down F3
expect "select three" "Selected Songs"
sel=$(e2e_screen | sed -n '6,8p' | cut -c41-60)
for t in Alpha Bravo Charlie; do grep -q "$t" <<<"$sel" || e2e_fail "select: $t not in the Selected Songs window"; done

e2e_send F4
expect "play" "Esc=Cancel   Any other key=Next Song"
e2e_wait_for 15 shows "F1=Help  Enter=Exit" || e2e_fail "play: the selection did not finish"

e2e_send F8 Home Space Down Down
expect "move" "Move line w/"
e2e_send Escape
e2e_wait_for 5 bash -c '! tmux -L "$0" capture-pane -p -t e2e | grep -q "Move line"' "$e2e_socket" || e2e_fail "move: still moving"
[[ $(listed) == "Alpha Bravo Charlie Delta"* ]] || e2e_fail "move: Esc did not put the song back: $(listed)"

e2e_send F3 Down F3 Delete
expect "delete" "Delete selected songs ?"
e2e_send Enter
e2e_wait_for 5 bash -c '! tmux -L "$0" capture-pane -p -t e2e | grep -q "Delete selected"' "$e2e_socket"
[[ $(listed) == "Charlie Delta"* ]] || e2e_fail "delete: $(listed)"
expect "delete" "of  28"

# A pull-down throws away keys typed ahead of it: wait until it is up.
e2e_send C-s
expect "menu" "Undelete songs"
e2e_send Down Enter
expect "undelete" "Are you sure you want to undelete songs ?"
e2e_send Enter
expect "undelete" "of  30"

e2e_send Escape
expect "leave" "Do you want to cancel your changes ?"
e2e_send Enter
e2e_wait_for 10 e2e_files_written exit.code || e2e_fail "leave: the program did not end"
[[ $(<"$e2e_work/exit.code") == 0 ]] || e2e_fail "leave: exit code $(<"$e2e_work/exit.code")"
cmp -s "$e2e_work/SONGS.SNG" "$e2e_work/SONGS.ORIG" || e2e_fail "leave: the song file changed"
e2e_check_no_sanitizer_report
echo "main_screen_walk: ok"
