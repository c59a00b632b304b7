#!/usr/bin/env bash
# Builds every configuration the tests need and runs them all: the debug
# build, the AddressSanitizer + UndefinedBehaviorSanitizer build, and the
# end-to-end tests in a real terminal and on a real sound server (the
# real-sound test in the debug build only).
#
# The debug tests mostly wait (on terminals, sound servers and the clock),
# so the sanitizer build compiles beside them, at a lower priority so that
# the real-sound test keeps its time.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/scripts-common.sh"
tarvik_need_packages "${TARVIK_BUILD_PACKAGES[@]}" "${TARVIK_TEST_PACKAGES[@]}"
jobs="$(nproc)"
cd "$here"

for preset in debug sanitize; do cmake --preset "$preset" -S "$here" >/dev/null; done

echo "== debug build"
cmake --build --preset debug -j"$jobs"

echo "== sanitize build (beside the debug tests)"
sanitize_log=$(mktemp "${TMPDIR:-/tmp}/tarvik-sanitize-build.XXXXXX")
# A process group of its own, so that a failure here stops all of it.
setsid nice -n 10 cmake --build --preset sanitize -j"$jobs" >"$sanitize_log" 2>&1 &
sanitize_build=$!
stop_sanitize_build() {
  if [[ -n ${sanitize_build:-} ]]; then
    kill -- "-$sanitize_build" 2>/dev/null || true
    wait "$sanitize_build" 2>/dev/null || true
  fi
  rm -f "$sanitize_log"
}
trap stop_sanitize_build EXIT

echo "== debug tests"
# The three-minute real-sound test (label long) is CI's; the PipeWire and ALSA ones
# are asked for by name (see README).
ctest --preset debug -j"$jobs" --timeout 300 -LE 'pipewire|alsa|long'

if ! wait "$sanitize_build"; then
  sanitize_build=
  cat "$sanitize_log" >&2
  echo "The sanitize build failed." >&2
  exit 1
fi
sanitize_build=
echo "== sanitize tests"
ctest --preset sanitize -j"$jobs" --timeout 300 -LE sound
