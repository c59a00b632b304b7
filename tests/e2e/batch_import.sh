#!/usr/bin/env bash
# "--import=FILE" from a script: the songs of a MIDI file, a BASIC program
# or an ASCII file appended to the song file; exit 0 with the number of
# songs on standard output, or 1 with one line on standard error and the
# song file as it was.
#
# Usage: tests/e2e/batch_import.sh BINARY  (e.g. build/tarvik)
set -euo pipefail
export LC_ALL=C.UTF-8
unset LANGUAGE
binary=$(realpath "${1:?usage: $0 BINARY}")
work=$(mktemp -d /tmp/tarvik-import.XXXXXX)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_STATE_HOME
cd "$work"
export TARVIK_AUDIO=silent
failures=0

fail() {
  echo "batch_import: $*" >&2
  failures=$((failures + 1))
}

# run EXPECTED_CODE EXPECTED_STDOUT ARGUMENTS...: a failure says one line.
run() {
  local expected=$1 stdout=$2
  shift 2
  local code=0
  "$binary" "$@" </dev/null >out 2>err || code=$?
  [[ $code == "$expected" ]] || fail "tarvik $*: exit code $code, expected $expected"
  [[ "$(<out)" == "$stdout" ]] || fail "tarvik $*: standard output '$(<out)', expected '$stdout'"
  local lines
  lines=$(wc -l <err)
  if [[ $expected == 0 ]]; then
    [[ $lines == 0 ]] || fail "tarvik $*: said on standard error: $(<err)"
  else
    [[ $lines == 1 ]] || fail "tarvik $*: $lines lines on standard error, expected 1: $(<err)"
  fi
  echo "batch_import: tarvik $* -> $code $(<out)$(<err)"
  rm -f out err
}

# Two tracks of one note each at 96 pulses a quarter: C5 for a quarter,
# then E5; and a drum track.
track() { printf 'MTrk\x00\x00\x00%b%b\x00\xff\x2f\x00' "$1" "$2"; }
{
  printf 'MThd\x00\x00\x00\x06\x00\x01\x00\x03\x00\x60'
  track '\x0c' '\x00\x90\x48\x64\x60\x80\x48\x00'
  track '\x1c' '\x00\xff\x03\x04Lead\x00\x90\x4c\x64\x60\x80\x4c\x00\x00\x90\x4f\x64\x60\x80\x4f\x00'
  track '\x0c' '\x00\x99\x24\x64\x10\x89\x24\x00'
} >TUNE.MID
printf 'MThd\x00\x00\x00\x06\x00\x01\x00\x01\x00\x60MTrk\x00\x00\x01\x00\x00\x90' >CUT.MID
printf 'not a MIDI file at all\r\n' >TEXT.MID
printf '10 PLAY "CDE"\r\n20 PLAY "FGA"\r\n' >TUNE.BAS
printf '$First\r\nCDE\r\n \r\n$Second\r\nEDC\r\n \r\n' >TUNE.DAT
printf 'Old song\r\nT150CDEFG\r\n' >SONGS.SNG
cp SONGS.SNG kept.sng

run 0 1 SONGS.SNG --import=TUNE.MID
grep -q '^Lead' SONGS.SNG || fail "the MIDI import did not take the line with the most notes, named by its track"
run 0 1 songs --import=tune.bas
run 0 2 SONGS.SNG --import=TUNE.DAT
[[ $(grep -c . SONGS.SNG) == 10 ]] || fail "the song file does not hold five songs: $(cat -A SONGS.SNG)"
head -c "$(stat -c %s kept.sng)" SONGS.SNG | cmp -s - kept.sng || fail "the old songs were not kept as they were"
cp SONGS.SNG before.sng
run 1 "" SONGS.SNG --import=MISSING.MID
run 1 "" SONGS.SNG --import=CUT.MID
run 1 "" SONGS.SNG --import=TEXT.MID
mkdir DIR.MID
run 1 "" SONGS.SNG --import=DIR.MID
run 1 "" --import=TUNE.MID
cmp -s SONGS.SNG before.sng || fail "a failed import changed the song file"
# A new song file is made.
run 0 1 NEW.SNG --import=TUNE.MID
[[ -f NEW.SNG ]] || fail "no new song file"

if ((failures > 0)); then
  echo "batch_import: $failures failures" >&2
  exit 1
fi
echo "batch_import: all passed"
