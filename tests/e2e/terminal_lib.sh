# Shared by the terminal end-to-end scripts: a private tmux server whose
# panes run a shell, with TERM=tmux-256color inside.
#
# Source it, then: e2e_init NAME BINARY; e2e_open COLUMNS ROWS; e2e_run CMD...
# (typed into the pane's shell, whose folder is a scratch one holding a copy
# of the demo song file); e2e_wait_for SECONDS COMMAND...; e2e_cleanup runs
# on exit.

# The tests read the screen as UTF-8 characters, whatever the caller's
# locale (a container's shell often has none).
export LC_ALL=C.UTF-8
unset LANGUAGE

e2e_fail() {
  echo "$e2e_name: FAIL: $*" >&2
  if [[ -n ${e2e_socket:-} ]] && tmux -L "$e2e_socket" has-session 2>/dev/null; then
    echo "--- the pane:" >&2
    tmux -L "$e2e_socket" capture-pane -p -t e2e >&2 || true
  fi
  exit 1
}

e2e_init() {
  e2e_name=$1
  e2e_binary=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
  [[ -x $e2e_binary ]] || { echo "$e2e_name: no program at $2" >&2; exit 2; }
  command -v tmux >/dev/null || { echo "$e2e_name: tmux is not installed; skipped" >&2; exit 77; }
  local here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  e2e_songs=${E2E_SONG_FILE:-$here/../../songs/DEMO.SNG}
  e2e_work=$(mktemp -d "/tmp/tarvik-$e2e_name.XXXXXX")
  cp "$e2e_songs" "$e2e_work/DEMO.SNG"
  # Settings and logs of a home of the test's own, never the caller's; the
  # pane's shell keeps no history there.
  export HOME=$e2e_work/home HISTFILE=
  unset XDG_CONFIG_HOME XDG_STATE_HOME
  # tmux's sockets live in the scratch folder and go with it.
  export TMUX_TMPDIR=$e2e_work
  e2e_socket_base=tarvik-$e2e_name-$$
  e2e_socket=
  e2e_windows=0
  trap e2e_cleanup EXIT
}

e2e_cleanup() {
  [[ -n $e2e_socket ]] && tmux -L "$e2e_socket" kill-server 2>/dev/null || true
  if [[ ${E2E_KEEP:-0} == 1 ]]; then echo "$e2e_name: kept $e2e_work"; else rm -rf "$e2e_work"; fi
}

# A fresh window of the given size with a plain interactive shell in it,
# each on a server of its own.
e2e_open() {
  [[ -n $e2e_socket ]] && tmux -L "$e2e_socket" kill-server 2>/dev/null || true
  e2e_windows=$((e2e_windows + 1))
  e2e_socket=$e2e_socket_base-$e2e_windows
  tmux -L "$e2e_socket" -f /dev/null new-session -d -s e2e -x "$1" -y "$2" \
    -e TERM=tmux-256color -e TARVIK_AUDIO="${TARVIK_AUDIO:-silent}" -c "$e2e_work" \
    "env PS1='$ ' bash --norc --noprofile -i"
  tmux -L "$e2e_socket" set-option -g status off
  tmux -L "$e2e_socket" set-option -g window-size manual
  tmux -L "$e2e_socket" resize-window -t e2e -x "$1" -y "$2"
  e2e_wait_for 5 e2e_prompt_shown || e2e_fail "no shell prompt"
}

e2e_prompt_shown() { e2e_screen | grep -q '^[$]'; }

e2e_send() { tmux -L "$e2e_socket" send-keys -t e2e "$@"; }
e2e_screen() { tmux -L "$e2e_socket" capture-pane -p -t e2e; }
e2e_format() { tmux -L "$e2e_socket" display-message -p -t e2e "$1"; }

# Types a command line into the pane's shell.
e2e_run() { e2e_send -l "$*"; e2e_send Enter; }

# Runs a command (with its arguments) every 50 ms until it succeeds, for up
# to SECONDS.
e2e_wait_for() {
  local seconds=$1 i
  shift
  for ((i = 0; i < seconds * 20; i++)); do
    if "$@"; then return 0; fi
    sleep 0.05
  done
  return 1
}

e2e_files_written() {
  local file
  for file in "$@"; do [[ -s $e2e_work/$file ]] || return 1; done
}

# The program has its screen up: the alternate screen is on and something
# is drawn.
e2e_program_screen_shown() {
  [[ $(e2e_format "#{alternate_on}") == 1 ]] && e2e_screen | grep -q '[^[:space:]]'
}

# A sanitizer build reports errors on stderr and exits with code 1, which
# would pass for a Ctrl-Break exit.
e2e_check_no_sanitizer_report() {
  if e2e_screen | grep -q 'Sanitizer'; then e2e_fail "a sanitizer reported an error"; fi
}
