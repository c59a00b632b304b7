#!/usr/bin/env bash
# The manual page renders without a single warning from groff, through man
# -l as a reader would open it, and has the sections a reader looks for.
#
# Usage: tests/e2e/man_page.sh PAGE  (e.g. docs/tarvik.1)
set -euo pipefail
export LC_ALL=C.UTF-8
unset LANGUAGE MANPAGER PAGER MANOPT
page=$(realpath "${1:?usage: $0 PAGE}")
command -v groff >/dev/null && command -v man >/dev/null ||
  { echo "man_page: groff or man missing (groff-base, man-db); skipped" >&2; exit 77; }
scratch=$(mktemp -d /tmp/tarvik-man.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "man_page: $*" >&2
  failures=$((failures + 1))
}

groff -ww -man -Tutf8 -z "$page" 2>"$scratch/groff.err" || fail "groff failed"
[[ ! -s $scratch/groff.err ]] || fail "groff -ww: $(<"$scratch/groff.err")"

MANWIDTH=80 man --warnings=all -l "$page" >"$scratch/page.txt" 2>"$scratch/man.err" || fail "man -l failed"
[[ ! -s $scratch/man.err ]] || fail "man -l: $(<"$scratch/man.err")"

for section in NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT FILES KEYS "THE PLAY LANGUAGE" "EXIT STATUS" EXAMPLES; do
  grep -qx "$section" "$scratch/page.txt" || fail "no section $section"
done
# What the page must tell: every Qualifier, option and variable.
for word in /P /X /C /CN /O+ /M /MC /F=nnn /D /E /N --help --version --render=out \
    TARVIK_AUDIO NO_COLOR TERM SHELL XDG_CONFIG_HOME TARVIK.INI TARVIK.CLR audio.log; do
  grep -qF -- "$word" "$scratch/page.txt" || fail "the page does not mention $word"
done

(( failures == 0 )) || exit 1
echo "man_page: ok"
