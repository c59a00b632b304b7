#!/usr/bin/env bash
# Rendering grows with the music, in time and not in memory:
#   MIDI    the demo song file pasted 100 times renders in at most 12 times
#           the time of the one pasted 10 times (linear would be 10);
#   memory  the peak resident memory of a render to WAV and to FLAC stays
#           under 100 MB and is a small part of the file it writes; `flac`
#           encoding the same WAV is measured beside it.
# Prints each figure as a ratio; exits 1 when a target is missed.
#
# Usage: bench/render_scaling.sh BINARY   (e.g. build-release/tarvik)
set -euo pipefail
export LC_ALL=C.UTF-8
binary=$(realpath "${1:?usage: $0 BINARY}")
demo=$(dirname "$0")/../songs/DEMO.SNG
command -v python3 >/dev/null || { echo "render_scaling: python3 missing; skipped" >&2; exit 77; }
# GNU time measures the peak of the program itself (a fork of python would
# count python's own pages).
[[ -x /usr/bin/time ]] || { echo "render_scaling: /usr/bin/time (Debian: time) missing; skipped" >&2; exit 77; }
work=$(mktemp -d /tmp/tarvik-render-scaling.XXXXXX)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
unset XDG_CONFIG_HOME XDG_STATE_HOME TARVIK_AUDIO
for n in 10 100; do
  for ((i = 0; i < n; i++)); do cat "$demo"; done >"$work/S$n.SNG"
done

python3 - "$binary" "$work" <<'PY'
import os, shutil, subprocess, sys, time
binary, work = sys.argv[1], sys.argv[2]
os.chdir(work)

def run(*command):
    """Wall seconds and peak resident MB of one run of a command."""
    start = time.monotonic()
    done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", "peak.txt", *command],
                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seconds = time.monotonic() - start
    if done.returncode != 0:
        sys.exit(f"render_scaling: {' '.join(command)} failed ({done.returncode})")
    return seconds, int(open("peak.txt").read().split()[-1]) / 1024

failures = []
def best(*command, times=3):
    return min(run(*command) for _ in range(times))

t10, _ = best(binary, "--render=s10.mid", "S10.SNG")
t100, _ = best(binary, "--render=s100.mid", "S100.SNG")
ratio = t100 / t10
print(f"render_scaling: MIDI of 100 x DEMO.SNG in {t100:.3f} s, 10 x in {t10:.3f} s: {ratio:.1f} times (target <= 12)")
if ratio > 12: failures.append("MIDI render is not linear")

for name in ("s10.wav", "s10.flac"):
    seconds, peak = run(binary, "--render=" + name, "S10.SNG")
    size = os.path.getsize(name) / 2**20
    print(f"render_scaling: {name}: {size:.0f} MB written in {seconds:.1f} s, peak memory {peak:.1f} MB: "
          f"{peak / size:.3f} of the file (target: under 100 MB)")
    if peak >= 100: failures.append(f"{name} render peaks at {peak:.0f} MB")
if shutil.which("flac"):
    seconds, peak = run("flac", "-0", "-f", "-s", "-o", "peer.flac", "s10.wav")
    print(f"render_scaling: flac -0 on s10.wav: {seconds:.1f} s, peak memory {peak:.1f} MB")
for f in failures: print("render_scaling:", f, file=sys.stderr)
sys.exit(1 if failures else 0)
PY
