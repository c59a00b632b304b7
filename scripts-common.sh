# Shared by run.sh and test.sh: a known locale, and the Debian packages.
# Sourced, not run.

# Every tool the scripts start sees the same UTF-8 locale, whatever the
# caller's shell has (Debian's C library always carries C.UTF-8).
export LC_ALL=C.UTF-8
unset LANGUAGE

tarvik_need_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing ${missing[*]} ..."
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null || {
      echo "apt-get could not install: ${missing[*]}" >&2
      return 1
    }
  else
    echo "Tarvik needs these packages. Install them with:" >&2
    echo "  sudo apt-get update && sudo apt-get install --no-install-recommends ${missing[*]}" >&2
    echo "or, as root on a machine without sudo:" >&2
    echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
    return 1
  fi
}

# Runs a build quietly, showing on one line how far it has come (a first
# build takes a minute or two); the whole output is shown if it fails.
tarvik_build_with_progress() {
  local log status
  log=$(mktemp "${TMPDIR:-/tmp}/tarvik-build.XXXXXX")
  echo "Building Tarvik ..." >&2
  set +e
  "$@" 2>&1 | tee "$log" | while IFS= read -r line; do
    if [[ -t 2 && $line =~ ^\[\ *([0-9]+)%\] ]]; then
      printf '\rBuilding Tarvik ... %s%%' "${BASH_REMATCH[1]}" >&2
    fi
  done
  status=${PIPESTATUS[0]}
  set -e
  [[ -t 2 ]] && printf '\r\033[K' >&2
  if [[ $status -ne 0 ]]; then
    cat "$log" >&2
    echo "The build failed." >&2
  fi
  rm -f "$log"
  return "$status"
}

TARVIK_BUILD_PACKAGES=(g++ cmake make pkg-config libncurses-dev libasound2-dev libpipewire-0.3-dev libpulse-dev libsndfile1-dev libsmf-dev)
TARVIK_TEST_PACKAGES=(googletest libgtest-dev libgmock-dev libbenchmark-dev tmux pulseaudio pulseaudio-utils groff-base man-db xvfb xterm xdotool python3-pyte fonts-dejavu-core pipewire pipewire-bin wireplumber pipewire-pulse libasound2-plugins)
# The fuzz targets (.ci/run): clang and its sanitizer and libFuzzer runtimes.
TARVIK_FUZZ_PACKAGES=(clang libclang-rt-dev)
