#!/usr/bin/env bash
# Files read by name are read only when they are regular files, and opening
# one never blocks: a FIFO named TARVIK.INI (no writer) does not hold up the
# start, a FIFO song file gets the song file's error, and a batch run says
# so in one line, as it does for a link that points nowhere.
#
# Usage: tests/e2e/special_files.sh BINARY  (e.g. build/tarvik)
set -euo pipefail
source "$(dirname "$0")/terminal_lib.sh"
e2e_init special_files "${1:?usage: $0 BINARY}"

shows() { e2e_screen | grep -qF -- "$1"; }

mkfifo "$e2e_work/TARVIK.INI" "$e2e_work/PIPE.SNG"
ln -s gone/OLD.SNG "$e2e_work/LINK.SNG"

# Without a terminal: one line each, exit code 1, at once.
batch() {
  local name=$1 expected=$2 code=0
  (cd "$e2e_work" && timeout 10 "$e2e_binary" /P "$name" </dev/null >out.txt 2>&1) || code=$?
  [[ $code == 1 ]] || e2e_fail "/P $name: exit code $code, expected 1"
  [[ $(<"$e2e_work/out.txt") == "$expected" ]] || e2e_fail "/P $name: output was: $(<"$e2e_work/out.txt")"
}
batch PIPE.SNG "tarvik: PIPE.SNG: cannot read the song file."
batch LINK.SNG "tarvik: LINK.SNG: a symbolic link to gone/OLD.SNG, which does not exist."

e2e_open 80 25
e2e_run "'$e2e_binary' DEMO.SNG; echo \$? > exit.code"
e2e_wait_for 10 shows "1 of" || e2e_fail "TARVIK.INI as a FIFO held up the start"
e2e_send Escape
e2e_wait_for 10 e2e_files_written exit.code || e2e_fail "Esc did not end the program"
[[ $(<"$e2e_work/exit.code") == 0 ]] || e2e_fail "exit code $(<"$e2e_work/exit.code")"
rm -f "$e2e_work/exit.code"

e2e_run "'$e2e_binary' PIPE.SNG; echo \$? > exit.code"
e2e_wait_for 10 shows "Error opening song file." || e2e_fail "a FIFO song file was not refused"
e2e_send Escape
e2e_wait_for 10 shows "<NO FILE>" || e2e_fail "no main screen without a song file"
e2e_send Escape
e2e_wait_for 10 e2e_files_written exit.code || e2e_fail "Esc did not end the program"
e2e_check_no_sanitizer_report
echo "special_files: ok"
