#!/usr/bin/env bash
# The play-only mode rendered to a sound file on the virtual clock: every
# tone at the pitch and length the timing rules give,
# the wait between songs, and background music sounding from the tick while
# the program waits.
#
# Usage: tests/e2e/render_e2e.sh BUILD_DIR
set -euo pipefail
# Nothing of the caller's locale.
export LC_ALL=C.UTF-8
unset LANGUAGE
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
toneprint=$build/tools/toneprint/toneprint
[[ -x $build/tarvik && -x $toneprint ]] || { echo "render_e2e: no tarvik or toneprint in $build" >&2; exit 2; }
command -v python3 >/dev/null || { echo "render_e2e: python3 missing; skipped" >&2; exit 77; }
work=$(mktemp -d /tmp/tarvik-render.XXXXXX)
trap 'rm -rf "$work"' EXIT
# The user's own settings must not reach the program under test.
export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_STATE_HOME
cd "$work"

# A quarter C of octave 4; a background C D E; a staccato dotted A.
printf 'One|Render|Test\r\nT120 O4 L4 C\r\nTwo\r\nMB T120 O4 L4 CDE\r\nThree\r\nT60 O3 A4.,\r\n' > RENDER.SNG
start=$(date +%s%N)
TARVIK_AUDIO=file:out.wav "$build/tarvik" /P RENDER.SNG </dev/null >/dev/null
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
"$toneprint" --precise out.wav > tones.txt

python3 - "$elapsed_ms" <<'PY'
import sys
elapsed_ms = int(sys.argv[1])
rows = [line.split() for line in open("tones.txt") if line.startswith(("tone", "rest"))]
tones = [(float(r[1]), float(r[2]), float(r[3])) for r in rows if r[0] == "tone"]
PIT = 1_190_000
TICK = 65536 / 1_193_182 * 1000          # ms
def ms(periods, divisor): return periods * divisor / PIT * 1000
failures = []
def check(what, got, want, tolerance):
    ok = abs(got - want) <= tolerance
    print(f"{'ok  ' if ok else 'FAIL'} {what}: {got:.3f} (expected {want:.3f} +/- {tolerance})")
    if not ok: failures.append(what)

print(f"rendered in {elapsed_ms} ms")
check("number of tones", len(tones), 5, 0)
# Song one: C of octave 4, divisor 1137: 457 periods sounding of 523.
c_start, c_len, c_hz = tones[0]
check("C4 pitch (Hz)", c_hz, PIT / 1137, 0.05)
check("C4 sounding (ms)", c_len, ms(457, 1137), 0.05)
# Then its 66 silent periods and the wait between songs: 64 steps of Delay(64),
# each 123 periods of divisor 301. Song two returns at once (background).
wait = ms(123, 301) * 64
bg_first = tones[1][0]
check("background starts within a tick of the wait after song two (ms)",
      bg_first - (c_start + c_len + ms(66, 1137) + wait), TICK / 2, TICK / 2 + 0.1)
# Background: quarter notes of 10 ticks, 9 sounding, at C, D, E.
for (start, length, hz), divisor in zip(tones[1:4], (1137, 1013, 902)):
    check(f"background note {PIT / divisor:.1f} Hz pitch", hz, PIT / divisor, 0.05)
    check(f"background note {PIT / divisor:.1f} Hz sounding (ms)", length, 9 * TICK, 0.05)
for a, b in zip(tones[1:3], tones[2:4]):
    check("background notes 10 ticks apart (ms)", b[0] - a[0], 10 * TICK, 0.05)
# Song three starts after song two's wait; at tempo 60 a dotted quarter A of
# octave 3 sounds its whole time (a dot makes it legato).
a_start, a_len, a_hz = tones[4]
# A of octave 3 is 880.0 Hz in tenths, 8800; its divisor 1352.
check("A3 pitch (Hz)", a_hz, PIT / 1352, 0.05)
cycles = 8800 * 120 // 4 // 5 // 60
check("A3 dotted sounding (ms)", a_len, ms(cycles + cycles // 2, 1352), 0.05)
check("gap from C4's end to A3 (ms)", a_start - (c_start + c_len), ms(66, 1137) + 2 * wait, 0.2)
if failures:
    sys.exit("render_e2e: FAIL: " + ", ".join(failures))
print("render_e2e: ok")
PY
