#!/usr/bin/env bash
# Unsaved work survives a lost terminal: with a song being edited, the pane
# is killed (the window closed) or the program gets SIGHUP or SIGTERM; the
# song file is left as it was, the songs as they stood are kept in the
# state folder, and the next start on the song file offers them back.
# Without unsaved changes nothing is kept.
#
# Usage: tests/e2e/recovery_on_hangup.sh BINARY   (e.g. build/tarvik)
set -euo pipefail
source "$(dirname "$0")/terminal_lib.sh"
e2e_init recovery_on_hangup "${1:?usage: $0 BINARY}"

songs=$e2e_work/SONGS.SNG
original=$(printf 'Alpha\r\nT255L64C\r\nBravo\r\nT255L64D\r\n')
printf '%s' "$original" > "$songs"
state=$e2e_work/home/.local/state/tarvik

shows() { e2e_screen | grep -qF -- "$1"; }
expect() {
  e2e_wait_for 5 shows "$2" || e2e_fail "$1: \"$2\" not on the screen"
}
kept_files() { compgen -G "$state/SONGS.SNG.*.recovered" || true; }
one_kept() { [[ $(kept_files | wc -l) == 1 ]]; }
program_pid() { pgrep -P "$(e2e_format "#{pane_pid}")" -f "$e2e_binary"; }

start() {
  e2e_open 80 25
  e2e_run "'$e2e_binary' SONGS; echo \$? > exit.code"
  e2e_wait_for 10 e2e_program_screen_shown || e2e_fail "$1: the program's screen did not come up"
}

# Types into the first song's title without storing it: only the
# editor's page holds the change.
edit_title() {
  expect "$1" "Bravo"
  e2e_send F6
  expect "$1" "Tab=Change between Title/Song"
  e2e_send -l "$2"
  expect "$1" "$2Alpha"
}

end_by() {
  case $1 in
    kill-pane)
      local pid
      pid=$(program_pid)
      tmux -L "$e2e_socket" kill-pane -t e2e
      e2e_wait_for 10 eval "! kill -0 $pid 2>/dev/null" || e2e_fail "kill-pane: the program did not end"
      ;;
    HUP | TERM | HUP-twice)
      rm -f "$e2e_work/exit.code"
      local pid signal=${1%-twice}
      pid=$(program_pid)
      kill -s "$signal" "$pid"
      # A closed terminal's hang-up often comes twice (the kernel's and the
      # shell's); the second must not cut the first's way out short.
      [[ $1 == *-twice ]] && kill -s "$signal" "$pid"
      e2e_wait_for 10 e2e_files_written exit.code || e2e_fail "SIG$1: the program did not end"
      e2e_check_no_sanitizer_report
      [[ $(<"$e2e_work/exit.code") == 1 ]] || e2e_fail "SIG$1: exit code $(<"$e2e_work/exit.code"), expected 1"
      ;;
  esac
}

for way in kill-pane HUP TERM HUP-twice; do
  rm -rf "$state"
  start "$way"
  edit_title "$way" "Lost$way "
  end_by "$way"
  [[ $(<"$songs") == "$original" ]] || e2e_fail "$way: the song file was written"
  one_kept || e2e_fail "$way: no songs kept in $state"
  [[ $(stat -c %a "$(kept_files)") == 600 ]] || e2e_fail "$way: the kept songs may be read by others"

  # Started again: the offer, and the songs back as changed songs.
  start "$way, again"
  expect "$way, again" "Tarvik was stopped with unsaved songs of SONGS.SNG."
  e2e_send Enter
  expect "$way, again" "Lost$way Alpha"
  one_kept && e2e_fail "$way: the loaded songs are still kept"
  e2e_send Escape
  expect "$way, again" "Do you want to cancel your changes ?"
  e2e_send y
  e2e_wait_for 10 e2e_files_written exit.code || e2e_fail "$way: the program did not end"
  echo "recovery_on_hangup: $way ok"
done

# Nothing unsaved: nothing kept.
rm -rf "$state"
start "unchanged"
expect "unchanged" "Bravo"
end_by HUP
[[ -z $(kept_files) ]] || e2e_fail "unchanged: songs were kept though nothing had changed"
echo "recovery_on_hangup: nothing kept without changes ok"
