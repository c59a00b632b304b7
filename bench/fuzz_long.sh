#!/usr/bin/env bash
# Long fuzz runs: builds the fuzz preset, then runs every target (or those
# named) for the given minutes, at most `jobs` at once, each in libFuzzer's
# fork mode so that it goes on past a finding. The corpora grow in
# build-fuzz/long/corpus/<target>/; every crash, timeout, slow input or
# memory blow-up is copied to tests/fuzz/regressions/<target>/.
#   bench/fuzz_long.sh [minutes, default 10] [jobs, default 8] [target...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
minutes="${1:-10}"
jobs="${2:-8}"
shift $(( $# > 2 ? 2 : $# ))
export LC_ALL=C.UTF-8
unset LANGUAGE
cd "$root"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$jobs"

build="$root/build-fuzz"
long="$build/long"
mkdir -p "$long"
if [[ $# -gt 0 ]]; then
  names=("$@")
else
  names=()
  for binary in "$build"/fuzz/fuzz_*; do names+=("${binary##*/fuzz_}"); done
fi

scratch="$(mktemp -d "${TMPDIR:-/tmp}/tarvik-fuzz-long.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_one() {
  local name="$1"
  rm -rf "$long/findings/$name"
  mkdir -p "$long/corpus/$name" "$long/findings/$name"
  "$build/fuzz/fuzz_$name" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time=$((minutes * 60)) -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -artifact_prefix="$long/findings/$name/" -print_final_stats=1 \
    "$long/corpus/$name" "$root/tests/fuzz/corpora/$name" >"$long/$name.log" 2>&1 || true
}

running=0
for name in "${names[@]}"; do
  run_one "$name" &
  running=$((running + 1))
  if (( running >= jobs )); then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

status=0
for name in "${names[@]}"; do
  kept=0
  for finding in "$long/findings/$name"/*; do
    [[ -f "$finding" ]] || continue
    mkdir -p "$root/tests/fuzz/regressions/$name"
    cp "$finding" "$root/tests/fuzz/regressions/$name/"
    kept=$((kept + 1))
  done
  execs="$(grep -oE 'exec/s:? [0-9]+' "$long/$name.log" | tail -n1 || true)"
  total="$(grep -oE '^#[0-9]+' "$long/$name.log" | tail -n1 || true)"
  echo "$name: ${minutes} min, ${total:-#?} inputs, ${execs:-exec/s: ?}, findings: $kept"
  (( kept == 0 )) || status=1
done
exit "$status"
