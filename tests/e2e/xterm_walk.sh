#!/usr/bin/env bash
# The main screen's walk in xterm as well as in tmux: xterm runs on a virtual
# X server and gets its keys from the X keyboard, so the key table meets
# xterm's own sequences and terminal descriptions (TERM=xterm with eight
# colours, then TERM=xterm-256color). `script` logs what the program writes
# there; the log is replayed through a terminal emulator library and its
# screen, characters and colours, compared with tmux's at each step.
#
# Usage: tests/e2e/xterm_walk.sh BINARY
# With XTERM_WALK_SCREENSHOT=FILE.png it also saves a picture of the main
# screen on the demo songs (ImageMagick's import).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/terminal_lib.sh"
e2e_init xterm_walk "${1:?usage: $0 BINARY}"

skip() { echo "xterm_walk: $* is not installed; skipped" >&2; exit 77; }
for tool in Xvfb xterm xdotool script; do command -v "$tool" >/dev/null || skip "$tool"; done
# Debian's pyte is installed for Debian's own python.
python=/usr/bin/python3
[[ -x $python ]] || python=python3
"$python" -c 'import pyte' 2>/dev/null || skip "python3-pyte"
if [[ -n ${XTERM_WALK_SCREENSHOT:-} ]]; then command -v import >/dev/null || skip "ImageMagick"; fi
replay() { "$python" "$here/screen_replay.py" "$@"; }

titles=(Alpha Bravo Charlie Delta Echo Foxtrot Golf Hotel India Juliet Kilo Lima Mike November Oscar
        Papa Quebec Romeo Sierra Tango Uniform Victor Whiskey X-ray Yankee Zulu Mango Melon Olive Peach)
for title in "${titles[@]}"; do printf '%s\r\nT255L64C\r\n' "$title"; done > "$e2e_work/SONGS.SNG"
cp "$e2e_work/SONGS.SNG" "$e2e_work/SONGS.ORIG"

xvfb_pid=
xterm_pid=
script_pid_file=$e2e_work/script.pid
stop_xterm() {
  # `script` outlives a killed xterm; the program goes when its terminal does.
  if [[ -s $script_pid_file ]]; then kill "$(<"$script_pid_file")" 2>/dev/null || true; fi
  rm -f "$script_pid_file"
  if [[ -n $xterm_pid ]]; then
    kill "$xterm_pid" 2>/dev/null || true
    wait "$xterm_pid" 2>/dev/null || true
  fi
  xterm_pid=
}
cleanup() {
  stop_xterm
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  e2e_cleanup
}
trap cleanup EXIT

# The walk names keys as X does; tmux's names where they differ.
declare -A tmux_key=([Next]=NPage [Prior]=PPage [Return]=Enter [space]=Space [ctrl+s]=C-s [alt+h]=M-h [alt+f]=M-f
                     [alt+s]=M-s [alt+equal]=M-= [alt+minus]=M--)
side=
typescript=
bold_is_bright=

press() {
  if [[ $side == tmux ]]; then
    local key
    for key; do e2e_send "${tmux_key[$key]:-$key}"; done
  else
    DISPLAY=$display xdotool key --delay 30 "$@"
  fi
}
screen() { if [[ $side == tmux ]]; then e2e_screen; else replay text "$typescript"; fi; }
walk_fail() {
  if [[ $side != tmux ]]; then echo "--- xterm ($term_type), as replayed:" >&2; screen >&2 || true; fi
  e2e_fail "$side: $*"
}
shows() { screen | grep -qF -- "$1"; }
hides() { ! shows "$1"; }
expect() { e2e_wait_for 5 shows "$2" || walk_fail "$1: \"$2\" not on the screen"; }
gone() { e2e_wait_for 5 hides "$2" || walk_fail "$1: \"$2\" still on the screen"; }
# The song list in the order the Display of Songs shows it, rows 1-21.
listed() { screen | sed -n '2,22p' | cut -c1-36 | sed 's/^.  *//; s/ *$//' | grep -v '^$' | tr '\n' ' '; }

# tmux's screen, once two looks 100 ms apart agree, is the reference for
# the xterm runs; those must reach the same screen.
tmux_look() {
  tmux -L "$e2e_socket" capture-pane -e -p -N -t e2e > "$1.capture"
  e2e_format "#{cursor_x} #{cursor_y} #{cursor_flag}" > "$1.cursor"
}
tmux_settled() {
  tmux_look "$1.before"
  sleep 0.1
  tmux_look "$1"
  # The clock may tick between the looks; it is left out of the comparison.
  replay compare "$1.before.capture" "$1.before.cursor" --capture "$1.capture" --cursor "$1.cursor" >/dev/null
}
xterm_compare() { replay compare "$1.capture" "$1.cursor" --typescript "$typescript" $bold_is_bright; }
xterm_same() { xterm_compare "$1" >/dev/null; }
checkpoint() {
  local reference=$e2e_work/checkpoint.$1
  if [[ $side == tmux ]]; then
    e2e_wait_for 3 tmux_settled "$reference" || e2e_fail "tmux: $1: the screen did not settle"
  elif ! e2e_wait_for 5 xterm_same "$reference"; then
    xterm_compare "$reference" >&2 || true
    e2e_fail "xterm ($term_type): $1: the screen is not the one tmux showed"
  fi
}

# The walk of main_screen_walk.sh with Alt keys and more of the keypad;
# Esc ends the songs at once.
walk() {
  expect "open" "1 of  30"
  expect "open" "Current .SNG file:              SONGS"
  checkpoint opened

  press M
  expect "letter jump" "13 of  30"
  press Next
  expect "page down" "21 of  30"
  press Home
  expect "home" "1 of  30"
  press End
  expect "end" "30 of  30"
  press Prior
  expect "page up" "10 of  30"
  press Up
  expect "up" " 9 of  30"
  press Home
  expect "home" " 1 of  30"

  press F3 Down F3 Down F3
  expect "select three" "Selected Songs"
  local sel
  sel=$(screen | sed -n '6,8p' | cut -c41-60)
  for t in Alpha Bravo Charlie; do grep -q "$t" <<<"$sel" || walk_fail "select: $t not in the Selected Songs window"; done
  checkpoint selected

  # Esc alone, while the songs play, ends them.
  press F4
  expect "play" "Esc=Cancel   Any other key=Next Song"
  press Escape
  e2e_wait_for 5 shows "F1=Help  Enter=Exit" || walk_fail "play: Esc did not end the songs"
  checkpoint played

  press F8 Home space Down Down
  expect "move" "Move line w/"
  checkpoint moving
  press Escape
  gone "move" "Move line"
  [[ $(listed) == "Alpha Bravo Charlie Delta"* ]] || walk_fail "move: Esc did not put the song back: $(listed)"

  press F3 Down F3 Delete
  expect "delete" "Delete selected songs ?"
  checkpoint deleting
  press Return
  gone "delete" "Delete selected"
  [[ $(listed) == "Charlie Delta"* ]] || walk_fail "delete: $(listed)"
  expect "delete" "of  28"

  # A pull-down throws away keys typed ahead of it: wait until it is up.
  press ctrl+s
  expect "menu" "Undelete songs"
  checkpoint menu
  press Down Return
  expect "undelete" "Are you sure you want to undelete songs ?"
  press Return
  expect "undelete" "of  30"

  press alt+h
  expect "hot keys" "Hot Keys Menu"
  checkpoint hot_keys
  press Escape
  gone "hot keys" "Hot Keys Menu"
  press F10 Right
  expect "menu bar" "│File│"
  checkpoint menu_bar
  press Left
  expect "menu bar" "│Selections│"
  press Escape
  gone "menu bar" "│Selections│"
  press F1
  expect "help" "Main Help Menu"
  checkpoint help
  press Escape
  gone "help" "Main Help Menu"
  press alt+f alt+equal
  expect "faster and higher" "Alto      Full   Tempo 119%"
  checkpoint conductor
  press alt+s alt+minus
  expect "slower and lower" "Contralto Full   Tempo 100%"
  checkpoint conductor_back

  press Escape
  expect "leave" "Do you want to cancel your changes ?"
  checkpoint leaving
  press Return
}

side=tmux
e2e_open 80 25
e2e_run "'$e2e_binary' SONGS; echo \$? > exit.code"
walk
e2e_wait_for 10 e2e_files_written exit.code || e2e_fail "tmux: leave: the program did not end"
[[ $(<"$e2e_work/exit.code") == 0 ]] || e2e_fail "tmux: leave: exit code $(<"$e2e_work/exit.code")"
e2e_check_no_sanitizer_report
tmux -L "$e2e_socket" kill-server 2>/dev/null || true
e2e_socket=

# A display number no other server holds: the server picks it itself.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -nolisten unix -listen local 3>"$e2e_work/display" \
  >"$e2e_work/xvfb.log" 2>&1 &
xvfb_pid=$!
display_chosen() { [[ -s $e2e_work/display ]]; }
e2e_wait_for 10 display_chosen || { cat "$e2e_work/xvfb.log" >&2; e2e_fail "Xvfb did not start"; }
display=:$(<"$e2e_work/display")

# Starts xterm of the type $1 on SONGS (or the file $2), logging the
# program's output to $typescript.
start_xterm() {
  term_type=$1
  typescript=$e2e_work/typescript.$1
  rm -f "$e2e_work/exit.code" "$typescript"
  local program="'$e2e_binary' ${2:-SONGS}; echo \$? > '$e2e_work/exit.code'"
  # Nothing of the caller's X resources or shell reaches xterm.
  (cd "$e2e_work" && exec env -i PATH="$PATH" HOME="$e2e_work" DISPLAY="$display" LC_ALL=C.UTF-8 \
    SHELL=/bin/sh TARVIK_AUDIO=silent XENVIRONMENT=/dev/null \
    xterm -geometry 80x25 -bw 0 -fa "DejaVu Sans Mono" -fs 11 -tn "$1" \
      -e /bin/sh -c 'echo $$ > "$0"; exec script -q -f -c "$1" "$2"' "$script_pid_file" "$program" "$typescript") \
    >"$e2e_work/xterm.log" 2>&1 &
  xterm_pid=$!
  local window
  window=$(DISPLAY=$display timeout 10 xdotool search --sync --pid "$xterm_pid" | head -n 1) || true
  [[ -n $window ]] || { cat "$e2e_work/xterm.log" >&2; e2e_fail "xterm ($1): no window"; }
  DISPLAY=$display xdotool windowfocus --sync "$window"
  xterm_window=$window
}

finish_xterm() {
  e2e_wait_for 10 e2e_files_written exit.code || walk_fail "leave: the program did not end"
  [[ $(<"$e2e_work/exit.code") == 0 ]] || walk_fail "leave: exit code $(<"$e2e_work/exit.code")"
  cmp -s "$e2e_work/SONGS.SNG" "$e2e_work/SONGS.ORIG" || walk_fail "leave: the song file changed"
  if grep -q 'Sanitizer' "$typescript"; then walk_fail "a sanitizer reported an error"; fi
  wait "$xterm_pid" 2>/dev/null || true
  xterm_pid=
}

side=xterm
start_xterm xterm
bold_is_bright=--bold-is-bright
walk
finish_xterm

start_xterm xterm-256color
bold_is_bright=
walk
finish_xterm

if [[ -n ${XTERM_WALK_SCREENSHOT:-} ]]; then
  start_xterm xterm-256color DEMO.SNG
  expect "screenshot" "Current .SNG file:               DEMO"
  sleep 0.5
  DISPLAY=$display import -window "$xterm_window" "png:$XTERM_WALK_SCREENSHOT"
  press Escape
  e2e_wait_for 10 e2e_files_written exit.code || walk_fail "screenshot: the program did not end"
  wait "$xterm_pid" 2>/dev/null || true
  xterm_pid=
fi
echo "xterm_walk: ok"
