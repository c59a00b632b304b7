#!/usr/bin/env bash
# Keys while songs play and while the window is too small, in a real
# terminal: Esc and then another key soon after stop the run and keep the
# key; Esc cuts a minute-long note at once; Ctrl-C and SIGTERM end a slow
# song within a second; a window too small shows a notice that fits and lets
# only Ctrl-C through.
#
# Usage: tests/e2e/play_keys.sh BINARY   (e.g. build/tarvik)
set -euo pipefail
export LC_ALL=C.UTF-8
source "$(dirname "$0")/terminal_lib.sh"
e2e_init play_keys "${1:?usage: $0 BINARY}"

printf 'Long notes\r\nT60 L4 O3 CDEFGABCDEFGAB\r\nSecond\r\nT60 L4 O3 CDEFGABCDEFGAB\r\nXylophone\r\nT255 L64 C\r\n' \
  > "$e2e_work/KEYS.SNG"
printf 'Minute\r\nT1 L4 C\r\nFour minutes\r\nT1 L1 C\r\n' > "$e2e_work/SLOW.SNG"

shows() { e2e_screen | grep -qF -- "$1"; }
hides() { ! shows "$1"; }
expect() {
  local what=$1 seconds=$2 text=$3
  e2e_wait_for "$seconds" shows "$text" || e2e_fail "$what: \"$text\" not on the screen"
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }
main_bar="F1=Help  Enter=Exit"
play_bar="Esc=Cancel   Any other key=Next Song"

# Starts the program on a song file and waits for its main screen.
start() {
  e2e_open 80 25
  rm -f "$e2e_work/exit.code" "$e2e_work/stty.before" "$e2e_work/stty.after"
  e2e_run "stty -a > stty.before; '$e2e_binary' $1; echo \$? > exit.code; stty -a > stty.after"
  expect "$1: start" 10 "$main_bar"
}

# The program ended within $2 ms of $3 with exit code $4, the terminal as it was.
ended() {
  local what=$1 limit_ms=$2 since=$3 code=$4
  e2e_wait_for 10 e2e_files_written exit.code stty.after || e2e_fail "$what: the program did not end"
  local took=$(($(now_ms) - since))
  ((took <= limit_ms)) || e2e_fail "$what: the program took $took ms to end"
  e2e_check_no_sanitizer_report
  [[ $(<"$e2e_work/exit.code") == "$code" ]] || e2e_fail "$what: exit code $(<"$e2e_work/exit.code")"
  # The first line holds the window size, which the test itself changes.
  diff -u <(sed 1d "$e2e_work/stty.before") <(sed 1d "$e2e_work/stty.after") >&2 ||
    e2e_fail "$what: terminal settings differ"
  [[ $(e2e_format "#{alternate_on}") == 0 ]] || e2e_fail "$what: still on the alternate screen"
  echo "play_keys: $what ok"
}

# Esc, and x a moment later while the note still sounds: the run ends, and
# x jumps to Xylophone.
start KEYS
e2e_send F5
expect "Esc then x" 5 "$play_bar"
sleep 0.3
e2e_send Escape
sleep 0.2
e2e_send x
expect "Esc then x: the run ends" 3 "$main_bar"
expect "Esc then x: x is kept" 3 "3 of   3"
sleep 1.5
hides "$play_bar" || e2e_fail "Esc then x: the run went on"
echo "play_keys: Esc then x ok"

# Esc cuts a note of a minute at once.
start SLOW
e2e_send F5
expect "Esc in a long note" 5 "$play_bar"
sleep 0.5
e2e_send Escape
e2e_wait_for 2 shows "$main_bar" || e2e_fail "Esc in a long note: the note went on"
echo "play_keys: Esc in a long note ok"

# Ctrl-C in a note of four minutes.
e2e_send Down F5
expect "Ctrl-C in a long note" 5 "$play_bar"
sleep 0.5
since=$(now_ms)
e2e_send C-c
ended "Ctrl-C in a long note" 2000 "$since" 1

# SIGTERM in the same note.
start SLOW
e2e_send Down F5
expect "SIGTERM in a long note" 5 "$play_bar"
sleep 0.5
pid=$(pgrep -P "$(e2e_format "#{pane_pid}")" -f "$e2e_binary") || e2e_fail "no program process"
since=$(now_ms)
kill -TERM "$pid"
ended "SIGTERM in a long note" 1500 "$since" 1

# Too small: a notice that fits, keys dropped, then Ctrl-C still works.
start KEYS
expect "too small" 3 "1 of   3"
tmux -L "$e2e_socket" resize-window -t e2e -x 60 -y 20
expect "too small: the notice" 3 "Tarvik needs a window of 80 x 25; this one is 60 x 20."
e2e_send Down Down x
sleep 0.5
tmux -L "$e2e_socket" resize-window -t e2e -x 80 -y 25
expect "too small: back" 3 "$main_bar"
shows "1 of   3" || e2e_fail "too small: keys acted on the hidden screen"
tmux -L "$e2e_socket" resize-window -t e2e -x 60 -y 20
expect "too small again" 3 "this one is 60 x 20."
since=$(now_ms)
e2e_send C-c
ended "Ctrl-C while too small" 2000 "$since" 1
echo "play_keys: ok"
