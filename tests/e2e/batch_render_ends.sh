#!/usr/bin/env bash
# A batch render into a sound file ends truthfully: a file that cannot be
# written (no such folder, a file size limit or a full disk, a FIFO, a run
# without its song file) gives one line on standard error and exit code 1,
# no cut-off file is left and a file that was there stays as it was;
# SIGTERM during the render ends it with exit code 1 and a WAV whose header
# matches its data (what was played so far), while --render broken off
# the same way leaves nothing.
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

# expect_failure WHAT [FILE]: the last run ended with 1, one line, and FILE
# (out.wav) is not there, or holds "old" when it held that before.
expect_failure() {
  local before=$failures file=${2:-out.wav}
  [[ $code == 1 ]] || fail "$1: exit code $code, expected 1"
  [[ $(wc -l <err) == 1 ]] || fail "$1: expected one line on standard error: $(<err)"
  if [[ -n ${old:-} ]]; then
    [[ -f $file ]] && cmp -s "$file" <(echo old) || fail "$1: the old $file was not kept"
  else
    [[ ! -e $file ]] || fail "$1: a cut-off $file was left"
  fi
  [[ -z $(find . -name '.*.tmp') ]] || fail "$1: a temporary was left: $(find . -name '.*.tmp')"
  rm -f err "$file"
  ((failures > before)) || echo "batch_render_ends: $1 ok"
}

# The size of the unnamed file a running tarvik streams its render into.
streamed_size() {
  local fd
  for fd in /proc/"$1"/fd/*; do
    [[ $(readlink "$fd" 2>/dev/null) == *"(deleted)" ]] && stat -L -c %s "$fd" 2>/dev/null && return
  done
  echo 0
}

code=0
TARVIK_AUDIO=file:nofolder/out.wav "$binary" /P LONG.SNG </dev/null >/dev/null 2>err || code=$?
expect_failure "unwritable path"

code=0
(ulimit -f 200 && TARVIK_AUDIO=file:out.wav exec "$binary" /P LONG.SNG </dev/null >/dev/null 2>err) || code=$?
expect_failure "file size limit"

old=old
for what in "file size limit" "no song file" "unreadable song file" "FIFO"; do
  echo old >out.wav
  code=0
  case $what in
    "file size limit")
      (ulimit -f 200 && TARVIK_AUDIO=file:out.wav exec "$binary" /P LONG.SNG </dev/null >/dev/null 2>err) || code=$?
      ;;
    "no song file") TARVIK_AUDIO=file:out.wav "$binary" /P MISSING.SNG </dev/null >/dev/null 2>err || code=$? ;;
    "unreadable song file")
      mkdir -p DIR.SNG
      TARVIK_AUDIO=file:out.wav "$binary" /P DIR.SNG </dev/null >/dev/null 2>err || code=$?
      ;;
    FIFO)
      rm -f out.wav && mkfifo fifo.wav
      TARVIK_AUDIO=file:fifo.wav timeout -k 1 5 "$binary" /P LONG.SNG </dev/null >/dev/null 2>err || code=$?
      [[ -p fifo.wav ]] || fail "FIFO: the FIFO was replaced"
      rm -f fifo.wav && echo old >out.wav
      ;;
  esac
  expect_failure "$what, an old file there"
done
# The MIDI file of twenty minutes is about 19 KB.
for render in out.wav:200 out.flac:200 out.mid:20; do
  out=${render%:*}
  echo old >"$out"
  code=0
  (ulimit -f "${render#*:}" && exec "$binary" --render="$out" LONG.SNG </dev/null >/dev/null 2>err) || code=$?
  # One line of our own, naming the file the user gave.
  [[ $(<err) == "tarvik: "*"$out"* && $(<err) != *"(memory)"* && $(<err) != *libsmf* ]] ||
    fail "--render=$out: the message is not ours or names another file: $(<err)"
  expect_failure "--render=$out past a file size limit" "$out"
done

# A full disk: a small file system of our own, where one can be mounted.
if mkdir -p small && mount -t tmpfs -o size=1m tmpfs small 2>/dev/null; then
  for out in out.wav out.flac out.mid; do
    echo old >small/$out
    code=0
    "$binary" --render=small/$out LONG.SNG </dev/null >/dev/null 2>err || code=$?
    # MIDI of twenty minutes is small: it fits, and must replace the old one.
    if [[ $out == out.mid ]]; then
      [[ $code == 0 && $(head -c 4 small/$out) == MThd ]] || fail "full disk: out.mid did not fit ($code): $(<err)"
      rm -f small/$out err
    else
      grep -q "No space left on device" err || fail "full disk: $out not told why: $(<err)"
      expect_failure "full disk, $out" small/$out
    fi
  done
  umount small
fi
unset old

# SIGTERM once the render is under way.
TARVIK_AUDIO=file:out.wav "$binary" /P LONG.SNG </dev/null >/dev/null 2>err &
pid=$!
for ((i = 0; i < 200; i++)); do
  (($(streamed_size "$pid") > 1000000)) && break
  sleep 0.01
done
[[ ! -e out.wav ]] || fail "SIGTERM: out.wav was there before the render was whole"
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
rm -f out.wav

# --render broken off the same way: the old file stays.
echo old >out.wav
"$binary" --render=out.wav LONG.SNG </dev/null >/dev/null 2>err &
pid=$!
for ((i = 0; i < 200; i++)); do
  (($(streamed_size "$pid") > 1000000)) && break
  sleep 0.01
done
kill -TERM "$pid"
code=0
wait "$pid" || code=$?
[[ $code == 1 && $(<out.wav) == old ]] || fail "--render and SIGTERM: exit code $code, old file kept: $(head -c 4 out.wav)"
[[ -z $(find . -name '.*.tmp') ]] || fail "--render and SIGTERM: a temporary was left"
echo "batch_render_ends: --render and SIGTERM ok"

if ((failures > 0)); then
  echo "batch_render_ends: $failures failures" >&2
  exit 1
fi
echo "batch_render_ends: ok"
