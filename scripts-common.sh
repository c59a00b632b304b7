# Shared by run.sh and test.sh: make sure the Debian packages are there.
# Sourced, not run.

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
    apt-get update -qq && apt-get install -y -qq "${missing[@]}" >/dev/null || {
      echo "apt-get could not install: ${missing[*]}" >&2
      return 1
    }
  else
    echo "Tarvik needs these packages. Install them with:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    return 1
  fi
}

TARVIK_BUILD_PACKAGES=(g++ cmake make pkg-config libncurses-dev libsdl2-dev libsndfile1-dev)
TARVIK_TEST_PACKAGES=(googletest libgtest-dev libgmock-dev libbenchmark-dev tmux pulseaudio pulseaudio-utils)
