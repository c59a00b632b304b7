#!/usr/bin/env bash
# The batch modes from a script (no terminal): a run that cannot do its job
# says so in one line on standard error and ends with exit code 1, writing
# nothing; a run that did its job ends with 0 and says nothing.
#
# Usage: tests/e2e/batch_exit_codes.sh BINARY  (e.g. build/tarvik)
set -euo pipefail
export LC_ALL=C.UTF-8
unset LANGUAGE
binary=$(realpath "${1:?usage: $0 BINARY}")
work=$(mktemp -d /tmp/tarvik-batch.XXXXXX)
trap 'rm -rf "$work"' EXIT
# The user's own settings must not reach the program under test.
export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_STATE_HOME
cd "$work"
export TARVIK_AUDIO=silent
failures=0

fail() {
  echo "batch_exit_codes: $*" >&2
  failures=$((failures + 1))
}

# run EXPECTED_CODE EXPECTED_STDERR_LINES ARGUMENTS...: stdout must stay empty.
run() {
  local expected=$1 lines=$2
  shift 2
  local code=0
  "$binary" "$@" </dev/null >out 2>err || code=$?
  [[ $code == "$expected" ]] || fail "tarvik $*: exit code $code, expected $expected"
  [[ ! -s out ]] || fail "tarvik $*: wrote to standard output: $(<out)"
  local got
  got=$(wc -l <err)
  [[ $got == "$lines" ]] || fail "tarvik $*: $got lines on standard error, expected $lines: $(<err)"
  rm -f out err
  echo "batch_exit_codes: tarvik $* -> $code"
}

# Only what a test made itself may be there afterwards.
expect_files() {
  local listed
  listed=$(ls -A | tr '\n' ' ')
  [[ $listed == "$*" ]] || fail "files after the run: '$listed', expected '$*'"
}

mkdir adir.sng
run 1 1 /P nothere
run 1 1 /X nothere
run 1 1 /P
run 1 1 /X
run 1 1 -p adir.sng
run 1 1 /X adir.sng
expect_files "adir.sng "

printf 'One\r\nC\r\nTwo\r\nD\r\n' > SONGS.SNG
printf 'old' > SONGS.DAT
# Nobody can answer "File exists.": nothing is overwritten.
run 1 1 /X SONGS.SNG
[[ $(<SONGS.DAT) == old ]] || fail "SONGS.DAT was changed"
rm -f SONGS.DAT
run 0 0 /X SONGS.SNG
[[ -s SONGS.DAT ]] || fail "/X wrote no SONGS.DAT"
rm -f SONGS.DAT
# Both modes: the export is done, first as the loader tests the modes.
run 0 0 /P /X SONGS.SNG
[[ -s SONGS.DAT ]] || fail "/P /X wrote no SONGS.DAT"
rm -f SONGS.DAT
TARVIK_AUDIO=file:out.wav run 0 0 /P SONGS.SNG
rm -f out.wav

# A "/P" inside a path is no Qualifier: without one the program needs a
# terminal.
mkdir sub
printf 'One\r\nC\r\n' > sub/Pop.sng
run 1 1 sub/Pop.sng
expect_files "SONGS.SNG adir.sng sub "

if ((failures > 0)); then
  echo "batch_exit_codes: $failures failures" >&2
  exit 1
fi
echo "batch_exit_codes: ok"
