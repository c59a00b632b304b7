#!/usr/bin/env bash
# cmake --install into a fresh prefix: the program, its manual page, the
# demo songs and the README land where the usual layout puts them, and the
# installed program runs from there: --version, and /P of the installed
# demo file, rendered to a sound file that holds the music. Run from an
# empty directory with a home of its own, it leaves nothing behind in
# either: no settings are written by playing.
#
# Usage: tests/e2e/install_e2e.sh CMAKE BUILD_DIR
set -euo pipefail
export LC_ALL=C.UTF-8
unset LANGUAGE XDG_CONFIG_HOME XDG_STATE_HOME TARVIK_AUDIO
cmake=${1:?usage: $0 CMAKE BUILD_DIR}
build=$(cd "${2:?usage: $0 CMAKE BUILD_DIR}" && pwd)
toneprint=$build/tools/toneprint/toneprint
[[ -x $toneprint ]] || { echo "install_e2e: no toneprint in $build" >&2; exit 2; }
scratch=$(mktemp -d /tmp/tarvik-install.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
work=$scratch/work
export HOME=$scratch/home
mkdir "$work"
failures=0

fail() {
  echo "install_e2e: $*" >&2
  failures=$((failures + 1))
}

"$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" ||
  { cat "$scratch/install.log" >&2; echo "install_e2e: cmake --install failed" >&2; exit 1; }

for file in bin/tarvik share/man/man1/tarvik.1 share/tarvik/DEMO.SNG share/doc/tarvik/README.md; do
  [[ -s $prefix/$file ]] || fail "$file was not installed"
done
[[ -x $prefix/bin/tarvik ]] || fail "bin/tarvik is not executable"
# The page and the README tell of the demo songs where this install put them.
for file in share/man/man1/tarvik.1 share/doc/tarvik/README.md; do
  grep -qF "$prefix/share/tarvik/DEMO.SNG" "$prefix/$file" || fail "$file does not name $prefix/share/tarvik/DEMO.SNG"
  ! grep -qF "/usr/local/share/tarvik" "$prefix/$file" || fail "$file still names /usr/local/share/tarvik"
done
(( failures == 0 )) || exit 1

cd "$work"
version=$("$prefix/bin/tarvik" --version)
[[ $version == "Tarvik 1.00" ]] || fail "--version printed '$version'"

code=0
TARVIK_AUDIO=file:demo.wav "$prefix/bin/tarvik" /P "$prefix/share/tarvik/DEMO.SNG" </dev/null >out 2>err || code=$?
[[ $code == 0 ]] || fail "/P of the installed demo: exit code $code: $(<err)"
[[ ! -s out && ! -s err ]] || fail "/P of the installed demo wrote: $(<out) $(<err)"
tones=$("$toneprint" demo.wav | grep -c '^tone' || true)
(( tones >= 100 )) || fail "the demo rendered only $tones tones"
echo "install_e2e: the installed program played $tones tones of the demo"

rm -f out err demo.wav
[[ -z $(ls -A) ]] || fail "left in the current directory: $(ls -A | tr '\n' ' ')"
[[ ! -e $HOME ]] || fail "made a home directory: $(find "$HOME" | tr '\n' ' ')"

# The page is found where man looks under the prefix.
if command -v man >/dev/null; then
  found=$(MANPATH=$prefix/share/man man -w tarvik 2>&1) || true
  [[ $found == "$prefix/share/man/man1/tarvik.1" ]] || fail "man -w tarvik found '$found'"
fi

(( failures == 0 )) || exit 1
echo "install_e2e: ok"
