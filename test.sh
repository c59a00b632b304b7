#!/usr/bin/env bash
# Builds every configuration the tests need and runs them all: the debug
# build, the AddressSanitizer + UndefinedBehaviorSanitizer build, and the
# end-to-end tests in a real terminal and on a real sound server (the
# real-sound test in the debug build only).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/scripts-common.sh"
tarvik_need_packages "${TARVIK_BUILD_PACKAGES[@]}" "${TARVIK_TEST_PACKAGES[@]}"
jobs="$(nproc)"

for preset in debug sanitize; do
  echo "== $preset build"
  cmake --preset "$preset" -S "$here" >/dev/null
  cmake --build --preset "$preset" -j"$jobs"
  echo "== $preset tests"
  exclude=()
  [ "$preset" = debug ] && exclude=(-LE 'pipewire|alsa') || exclude=(-LE sound)
  (cd "$here" && ctest --preset "$preset" -j"$jobs" --timeout 300 "${exclude[@]}")
done
