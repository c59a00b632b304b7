#!/usr/bin/env bash
# A batch render into a sound file ends truthfully: a file that cannot be
# written (no such folder, a file size limit standing in for a full disk)
# gives one line on standard error and exit code 1, and no cut-off file is
# left; SIGTERM during the render ends it with exit code 1 and a WAV whose
# header matches its data.
#
# Usage: tests/e2e/batch_render_ends.sh BINARY  (e.g. build/tarvik)
set -euo pipefail
export LC_ALL=C.UTF-8
unset LANGUAGE
binary=$(realpath "${1:?usage: $0 BINARY}")
work=$(mktemp -d /tmp/tarvik-render-ends.XXXXXX)
trap 'rm -rf "$work"' EXIT
# The user's own settings must not reach the program under test.
export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_STATE_HOME
cd "$work"
failures=0

fail() {
  echo "batch_render_ends: $*" >&2
  failures=$((failures + 1))
}

# Twenty minutes of music: a few seconds to render.
printf 'Long\r\nT120 L4 (C D E F)600\r\n' > LONG.SNG

# expect_failure WHAT: the last run ended with 1, one line, no sound file.
expect_failure() {
  local before=$failures
  [[ $code == 1 ]] || fail "$1: exit code $code, expected 1"
  [[ $(wc -l <err) == 1 ]] || fail "$1: expected one line on standard error: $(<err)"
  [[ ! -e out.wav ]] || fail "$1: a cut-off out.wav was left"
  rm -f err out.wav
  ((failures > before)) || echo "batch_render_ends: $1 ok"
}

code=0
TARVIK_AUDIO=file:nofolder/out.wav "$binary" /P LONG.SNG </dev/null >/dev/null 2>err || code=$?
expect_failure "unwritable path"

code=0
(ulimit -f 200 && TARVIK_AUDIO=file:out.wav exec "$binary" /P LONG.SNG </dev/null >/dev/null 2>err) || code=$?
expect_failure "file size limit"

# SIGTERM once the render is under way.
TARVIK_AUDIO=file:out.wav "$binary" /P LONG.SNG </dev/null >/dev/null 2>err &
pid=$!
for ((i = 0; i < 200; i++)); do
  [[ -e out.wav && $(stat -c %s out.wav) -gt 1000000 ]] && break
  sleep 0.01
done
kill -TERM "$pid"
code=0
wait "$pid" || code=$?
[[ $code == 1 ]] || fail "SIGTERM: exit code $code, expected 1"
size=$(stat -c %s out.wav)
riff=$(od -An -tu4 -j4 -N4 out.wav | tr -d ' ')
[[ $(head -c 4 out.wav) == RIFF ]] || fail "SIGTERM: not a RIFF file"
[[ $((riff + 8)) == "$size" ]] || fail "SIGTERM: the header says $((riff + 8)) bytes, the file has $size"
# Twenty minutes would be 115 MB: the render was broken off.
((size < 100000000)) || fail "SIGTERM: the render was not broken off ($size bytes)"
echo "batch_render_ends: SIGTERM ok ($size bytes)"

if ((failures > 0)); then
  echo "batch_render_ends: $failures failures" >&2
  exit 1
fi
echo "batch_render_ends: ok"
