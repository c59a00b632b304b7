#!/usr/bin/env bash
# Replays every kept regression input once, then fuzzes each target briefly
# from its seed corpus, all targets at once. Fails on any finding; what a
# run found is left in <build>/fuzz-findings/ to be kept in
# tests/fuzz/regressions/<target>/ once mended.
#   tests/fuzz/run_short.sh [seconds per target, default 30] [build dir, default build-fuzz]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds="${1:-30}"
build="${2:-$root/build-fuzz}"
export LC_ALL=C.UTF-8
unset LANGUAGE

targets=("$build"/fuzz/fuzz_*)
[[ -x "${targets[0]}" ]] || { echo "no fuzz targets in $build/fuzz (cmake --build --preset fuzz)" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/tarvik-fuzz-short.XXXXXX")"
trap 'rm -rf "$work"' EXIT
findings="$build/fuzz-findings"
mkdir -p "$findings"
# The harnesses make their scratch files here, so nothing is left behind.
export TMPDIR="$work"
export ASAN_OPTIONS="abort_on_error=0:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

failed=0
for binary in "${targets[@]}"; do
  name="${binary##*/fuzz_}"
  regressions=("$here/regressions/$name"/*)
  if [[ -e "${regressions[0]}" ]]; then
    if ! "$binary" -runs=1 "${regressions[@]}" >"$work/$name.replay.log" 2>&1; then
      echo "FAIL $name: a kept regression input fails again" >&2
      tail -n 40 "$work/$name.replay.log" >&2
      failed=1
    fi
  fi
done

pids=()
for binary in "${targets[@]}"; do
  name="${binary##*/fuzz_}"
  mkdir -p "$work/corpus-$name"
  "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -artifact_prefix="$findings/$name-" -print_final_stats=1 \
    "$work/corpus-$name" "$here/corpora/$name" >"$work/$name.log" 2>&1 &
  pids+=("$!")
done
for i in "${!targets[@]}"; do
  name="${targets[$i]##*/fuzz_}"
  if wait "${pids[$i]}"; then
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name.log")"
    echo "ok   $name: ${runs:-?} inputs in ${seconds}s"
  else
    echo "FAIL $name: a finding, kept in $findings/" >&2
    grep -m1 -E "ERROR|fuzz finding|SUMMARY" "$work/$name.log" >&2 || true
    tail -n 40 "$work/$name.log" >&2
    failed=1
  fi
done
exit "$failed"
