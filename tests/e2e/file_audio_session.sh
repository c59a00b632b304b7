#!/usr/bin/env bash
# TARVIK_AUDIO=file: in an interactive session: time runs in real time, as
# on a sound card, and the file records what was heard, background music
# included, once the session ends; until then an old file stays as it was.
#
# Usage: tests/e2e/file_audio_session.sh BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/terminal_lib.sh"
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
e2e_init file_audio_session "$build/tarvik"
toneprint=$build/tools/toneprint/toneprint
[[ -x $toneprint ]] || { echo "file_audio_session: no toneprint in $build" >&2; exit 2; }

# Background music: eight quarters at 120, four seconds, C of octave 4 up.
printf 'Bells\r\nMB T120 O4 L4 CDEFGAB>C\r\n' >"$e2e_work/BG.SNG"
echo old >"$e2e_work/rec.wav"
export TARVIK_AUDIO=file:rec.wav
e2e_open 80 25
e2e_run "'$e2e_binary' BG.SNG; echo \$? > exit.code"
e2e_wait_for 10 e2e_program_screen_shown || e2e_fail "the program's screen did not come up"
start=$(date +%s%N)
e2e_send F5
sleep 5.5
[[ $(<"$e2e_work/rec.wav") == old ]] || e2e_fail "rec.wav was written over before the session ended"
e2e_send Escape
e2e_wait_for 10 e2e_files_written exit.code || e2e_fail "the program did not end"
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
e2e_check_no_sanitizer_report
[[ $(<"$e2e_work/exit.code") == 0 ]] || e2e_fail "exit code $(<"$e2e_work/exit.code")"

"$toneprint" "$e2e_work/rec.wav" >"$e2e_work/tones.txt"
python3 - "$elapsed_ms" "$e2e_work/tones.txt" <<'PY' || e2e_fail "the recording is not what was heard"
import re, sys
elapsed_ms = int(sys.argv[1])
lines = open(sys.argv[2]).read().splitlines()
length = float(re.search(r"([0-9.]+) ms", lines[0]).group(1))
tones = [[float(x) for x in l.split()[1:]] for l in lines if l.startswith("tone")]
want = [1046.5, 1174.7, 1318.5, 1396.9, 1568.0, 1760.0, 1975.5, 2093.0]
bad = []
if len(tones) != len(want):
    bad.append(f"{len(tones)} tones, expected {len(want)}")
for (start, duration, hz), expected in zip(tones, want):
    if abs(hz - expected) > expected * 0.01 or abs(duration - 500) > 20:
        bad.append(f"tone at {start} ms: {duration} ms of {hz} Hz, expected 500 ms of {expected} Hz")
# In real time: the file lasts about as long as the session, not the
# moment a rendered run would take.
if not 5500 <= length <= elapsed_ms + 3000:
    bad.append(f"the file lasts {length} ms, the session {elapsed_ms} ms")
for b in bad: print("file_audio_session:", b, file=sys.stderr)
sys.exit(1 if bad else 0)
PY
echo "file_audio_session: ok"
