#!/usr/bin/env bash
# Songs exported to sound files from the File pull-down, in a terminal:
# "All songs" as "Wave audio" sounds the tones of a --render of the same
# song file, and as "MIDI file" gives a Standard MIDI File. --render itself
# runs without a terminal, refuses a name it cannot write, and leaves a
# file that was there alone when the run fails.
#
# Usage: tests/e2e/sound_export_e2e.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
toneprint=$build/tools/toneprint/toneprint
source "$(dirname "$0")/terminal_lib.sh"
e2e_init sound_export "$build/tarvik"
[[ -x $toneprint ]] || { echo "sound_export: no toneprint in $build" >&2; exit 2; }
command -v python3 >/dev/null || { echo "sound_export: python3 missing; skipped" >&2; exit 77; }

shows() { e2e_screen | grep -qF -- "$1"; }
expect() {
  e2e_wait_for 10 shows "$2" || e2e_fail "$1: \"$2\" not on the screen"
}
# File > Export > All songs > FORMAT (by its hot letter), the offered name
# taken. Each list throws away keys typed ahead of it.
export_all() {
  e2e_send C-f
  expect "$1" "Import"
  e2e_send e
  expect "$1" "Export Songs"
  e2e_send a
  expect "$1" "Select Format"
  e2e_send "$2"
  expect "$1" "Enter name of file to export to,"
  e2e_send Enter
  # The file is named only once it is whole.
  e2e_wait_for 60 e2e_files_written "$3" || e2e_fail "$1: no $3"
}

e2e_open 80 25
e2e_run "'$e2e_binary' DEMO; echo \$? > exit.code"
expect "open" "Current .SNG file:"
export_all "wave" w DEMO.WAV
export_all "midi" m DEMO.MID
e2e_send Escape
e2e_wait_for 10 e2e_files_written exit.code || e2e_fail "leave: the program did not end"
e2e_check_no_sanitizer_report
[[ $(<"$e2e_work/exit.code") == 0 ]] || e2e_fail "leave: exit code $(<"$e2e_work/exit.code")"

cd "$e2e_work"
# Neither standard input nor output is a terminal.
"$e2e_binary" DEMO.SNG --render=RENDER.WAV </dev/null >render.out 2>render.err ||
  e2e_fail "--render: exit code $? ($(<render.err))"
[[ -s RENDER.WAV ]] || e2e_fail "--render: no RENDER.WAV"
"$toneprint" --precise DEMO.WAV > menu.tones
"$toneprint" --precise RENDER.WAV > render.tones

python3 - <<'PY' || e2e_fail "the exported tones differ from --render's"
import sys
def tones(name):
    rows = [line.split() for line in open(name) if line.startswith("tone")]
    return [(float(r[1]), float(r[2]), float(r[3])) for r in rows]
menu, render = tones("menu.tones"), tones("render.tones")
# Background music keeps to the 18.2 Hz tick, whose phase may differ
# between the two runs: a note may start or end up to a tick apart.
TICK = 65536 / 1_193_182 * 1000
# The wait between songs: 64 steps of 123 periods of divisor 301.
WAIT = 64 * 123 * 301 / 1_190_000 * 1000
# F5 follows a song's J to the next song at once; --render plays each song
# as /P does, on its own, so a J chains nothing and the wait follows.
lines = open("DEMO.SNG", encoding="latin-1").read().splitlines()
chains = sum(1 for play in lines[1::2] if "J" in "".join(play.split('"')[0::2]).upper())
if len(menu) < 100 or len(menu) != len(render):
    sys.exit(f"{len(menu)} tones exported, {len(render)} rendered")
waits = 0
for i, ((sm, lm, hm), (sr, lr, hr)) in enumerate(zip(menu, render)):
    if abs(hm - hr) > 0.05 or abs(lm - lr) > TICK + 0.1:
        sys.exit(f"tone {i}: exported {lm:.3f} ms {hm:.3f} Hz, rendered {lr:.3f} ms {hr:.3f} Hz")
    if i == 0:
        continue
    longer = (sr - render[i - 1][0]) - (sm - menu[i - 1][0])
    if abs(longer - WAIT) <= TICK + 0.1:
        waits += 1
    elif abs(longer) > TICK + 0.1:
        sys.exit(f"tone {i}: {longer:.3f} ms later after the one before than exported")
if waits != chains:
    sys.exit(f"{waits} more waits rendered, {chains} songs chain with J")
print(f"sound_export: {len(menu)} tones alike, {chains} chain(s)")
PY

# A Standard MIDI File: the header chunk of format 0 or 1, then a track.
python3 - <<'PY' || e2e_fail "DEMO.MID is no Standard MIDI File"
import struct, sys
data = open("DEMO.MID", "rb").read()
if data[:4] != b"MThd" or struct.unpack(">I", data[4:8])[0] != 6:
    sys.exit("no MThd header")
fmt, tracks, division = struct.unpack(">HHH", data[8:14])
if fmt not in (0, 1) or tracks < 1 or division & 0x8000:
    sys.exit(f"header {fmt} {tracks} {division}")
at, notes = 14, 0
for _ in range(tracks):
    if data[at:at + 4] != b"MTrk":
        sys.exit(f"no track at {at}")
    length = struct.unpack(">I", data[at + 4:at + 8])[0]
    track = data[at + 8:at + 8 + length]
    if len(track) != length or track[-3:] != b"\xff\x2f\x00":
        sys.exit("a track without its end")
    notes += track.count(b"\x90")
    at += 8 + length
if at != len(data) or notes == 0:
    sys.exit(f"{len(data) - at} bytes after the tracks, {notes} note-ons")
PY

# A name of no sound format is refused at once, with a message.
if "$e2e_binary" DEMO.SNG --render=DEMO.MP3 </dev/null >bad.out 2>bad.err; then e2e_fail "--render=.MP3 succeeded"; fi
grep -q -- "--render" bad.err || e2e_fail "--render=.MP3: no message ($(<bad.err))"
[[ ! -e DEMO.MP3 ]] || e2e_fail "--render=.MP3 wrote a file"

# A run that fails (no such song file) leaves the file there as it was.
printf 'old' > OLD.WAV
if "$e2e_binary" MISSING.SNG --render=OLD.WAV </dev/null >missing.out 2>missing.err; then
  e2e_fail "--render of a missing song file succeeded"
fi
[[ $(<OLD.WAV) == old ]] || e2e_fail "a failed --render changed the file there"
echo "sound_export: ok"
