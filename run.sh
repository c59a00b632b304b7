#!/usr/bin/env bash
# Builds Tarvik and starts it: ./run.sh [song file] [/qualifiers]
# With no song file named, it opens the bundled demo songs.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/scripts-common.sh"
tarvik_need_packages "${TARVIK_BUILD_PACKAGES[@]}" googletest libgtest-dev libgmock-dev

cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$here/build" -j"$(nproc)" --target tarvik >/dev/null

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
  exec "$here/build/tarvik" "$here/songs/DEMO.SNG" "$@"
fi
exec "$here/build/tarvik" "$@"
