#!/usr/bin/env bash
# Pasting in a real terminal (tmux's bracketed paste): a paste on the main
# screen acts on nothing; a 1,200-character PLAY string with line ends, a
# Tab and an Escape sequence in it pastes into the song editor's PLAY field
# as one line of text, without ending the editing; the terminal's paste mode
# is off while the program is stopped with Ctrl-Z and after it ends, and on
# again after fg.
#
# The pane's shell is told to leave the paste mode alone, so that what the
# terminal is left in is the program's doing.
#
# Usage: tests/e2e/paste_text.sh BINARY   (e.g. build/tarvik)
set -euo pipefail
source "$(dirname "$0")/terminal_lib.sh"
e2e_init paste_text "${1:?usage: $0 BINARY}"

printf 'First\r\nT255L64C\r\nSecond\r\nT255L64D\r\n' > "$e2e_work/SONGS.SNG"

shows() { e2e_screen | grep -qF -- "$1"; }
expect() {
  local what=$1 text=$2
  e2e_wait_for 5 shows "$text" || e2e_fail "$what: \"$text\" not on the screen"
}
paste_text() {
  tmux -L "$e2e_socket" set-buffer -b pasted -- "$1"
  tmux -L "$e2e_socket" paste-buffer -p -d -b pasted -t e2e
}
# Pastes into `cat -v` at the shell: whether the terminal still marks pastes.
paste_marked_at_shell() {
  local file=$1
  e2e_run "cat -v > $file"
  sleep 0.3
  paste_text "plain"
  sleep 0.3
  e2e_send C-d C-d
  e2e_wait_for 5 e2e_files_written "$file" || e2e_fail "$file: cat wrote nothing"
  grep -q plain "$e2e_work/$file" || e2e_fail "$file: the paste did not arrive: $(cat -v "$e2e_work/$file")"
  grep -qF '[200~' "$e2e_work/$file"
}
main_bar="F1=Help  Enter=Exit"

e2e_open 80 25
e2e_run "bind 'set enable-bracketed-paste off'"
e2e_run "'$e2e_binary' SONGS"
expect "start" "$main_bar"

# Main screen: "Y" would answer, Enter ask to exit; a paste does neither.
before=$(e2e_screen | sed -n '1,24p')
paste_text $'Y\nq\n'
sleep 0.5
[[ $(e2e_screen | sed -n '1,24p') == "$before" ]] || e2e_fail "main screen: the paste acted: $(e2e_screen)"

# Ctrl-Z gives the terminal back with its paste mode; fg takes it again.
e2e_send C-z
e2e_wait_for 5 e2e_prompt_shown || e2e_fail "Ctrl-Z: no shell prompt"
if paste_marked_at_shell suspended.txt; then e2e_fail "Ctrl-Z: paste mode left on"; fi
e2e_run "fg"
expect "fg" "$main_bar"

# The editor: Tab to the PLAY field, empty it, paste.
line="T180 O3 L16 CDEFGAB>C<BAGFEDC"
music=$line
pasted=$line
for ((i = 1; i < 40; i++)); do
  music+=$'\n'$line
  pasted+=" $line"
done
music=${music/C<B/C<$'\t'B}
music=${music/T180/T180$'\e'[1m}
(( ${#pasted} > 1000 )) || e2e_fail "the test's paste is too short"
e2e_send F6
expect "F6" "Tab=Change between Title/Song"
e2e_send Tab C-u
sleep 0.3
paste_text "$music"
expect "paste" "${line:0:30} ${line:0:20}"
sleep 0.5
shows "Tab=Change between Title/Song" || e2e_fail "paste: the editing ended: $(e2e_screen)"
if shows "Do you want to cancel"; then e2e_fail "paste: an Esc in it acted"; fi
e2e_send Enter
expect "store" "$main_bar"
e2e_send Enter
expect "exit" "Are you sure you want to exit ?"
e2e_send y
e2e_wait_for 10 e2e_prompt_shown || e2e_fail "exit: no shell prompt"
e2e_check_no_sanitizer_report

if paste_marked_at_shell after_exit.txt; then e2e_fail "exit: paste mode left on"; fi
stored=$(sed -n 2p "$e2e_work/SONGS.SNG" | tr -d '\r')
[[ $stored == "$pasted" ]] || e2e_fail "the song file holds \"$stored\", not the pasted line"
[[ $(sed -n 1p "$e2e_work/SONGS.SNG" | tr -d '\r') == First ]] || e2e_fail "the title changed"
echo "paste_text: ok"
