#!/usr/bin/env bash
# Builds Tarvik and starts it: ./run.sh [song file] [/qualifiers]
# With no song file named, it opens the bundled demo songs.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/scripts-common.sh"
tarvik_need_packages "${TARVIK_BUILD_PACKAGES[@]}"

# The program alone: no tests to configure, and a newer compiler's new
# warning does not stop anyone from playing music. Its own folder, so that
# ./run.sh and ./test.sh (build/, with the tests and warnings as errors)
# never rebuild each other.
build="$here/build-run"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DTARVIK_TESTS=OFF -DTARVIK_WERROR=OFF >/dev/null
tarvik_build_with_progress cmake --build "$build" -j"$(nproc)" --target tarvik

# A song file is named by an argument that is not a Qualifier: one that does
# not start with "/" or "-", or a path whose first directory exists.
named_song=0
for arg in "$@"; do
  case "$arg" in
    -*) ;;
    /*) [ -d "/$(echo "${arg#/}" | cut -d/ -f1)" ] && named_song=1 ;;
    *) named_song=1 ;;
  esac
done
if [ "$named_song" -eq 0 ]; then
  # By a name relative to here, so the current file line shows it whole.
  demo="$(realpath --relative-to="$PWD" "$here/songs/DEMO.SNG")"
  exec "$build/tarvik" "$demo" "$@"
fi
exec "$build/tarvik" "$@"
