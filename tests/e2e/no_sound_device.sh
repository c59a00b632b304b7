#!/usr/bin/env bash
# A machine with no sound server and no sound card, as a server, a container
# or an SSH session is: the notice of silence stands on the Status Line and
# takes no key; the sound library's noise never reaches the terminal or a
# script's output; a refused start never opens the sound device.
#
# Usage: tests/e2e/no_sound_device.sh BINARY   (e.g. build/tarvik)
set -euo pipefail
source "$(dirname "$0")/terminal_lib.sh"
e2e_init no_sound_device "${1:?usage: $0 BINARY}"

# No server to find and no ALSA configuration to open a card with.
mkdir -m 0700 "$e2e_work/run" "$e2e_work/state"
: > "$e2e_work/alsa.conf"
no_sound=(env TARVIK_AUDIO=auto XDG_RUNTIME_DIR="$e2e_work/run" XDG_STATE_HOME="$e2e_work/state"
          PULSE_SERVER="unix:$e2e_work/no-server" PIPEWIRE_REMOTE="$e2e_work/no-server"
          ALSA_CONFIG_PATH="$e2e_work/alsa.conf" TARVIK_AUDIO_DRIVER= SDL_AUDIODRIVER=)
printf 'Short|Test|Song\r\nT255L64C\r\n' > "$e2e_work/SHORT.SNG"

shows() { e2e_screen | grep -qF -- "$1"; }
status_line() { e2e_screen | sed -n '25p'; }
notice_gone() { ! status_line | grep -q "No sound device"; }

# Without a terminal: the interactive program's one line and nothing else.
(cd "$e2e_work" && "${no_sound[@]}" "$e2e_binary" DEMO.SNG </dev/null >out.txt 2>&1) && code=0 || code=$?
[[ $code == 1 ]] || e2e_fail "no terminal: exit code $code, expected 1"
expected="Tarvik needs a terminal; without one only /P and /X work."
[[ $(<"$e2e_work/out.txt") == "$expected" ]] || e2e_fail "no terminal: output was: $(<"$e2e_work/out.txt")"

# A play-only run from a script: Tarvik's own notice, no library noise.
(cd "$e2e_work" && "${no_sound[@]}" "$e2e_binary" /P SHORT.SNG </dev/null >out.txt 2>&1) && code=0 || code=$?
[[ $code == 0 ]] || e2e_fail "/P: exit code $code, expected 0"
[[ $(<"$e2e_work/out.txt") == "tarvik: No sound device: playing silently." ]] ||
  e2e_fail "/P: output was: $(<"$e2e_work/out.txt")"
grep -q "no sound device" "$e2e_work/state/tarvik/audio.log" || e2e_fail "/P: the cause is not in the log"

# A window too small: the refusal alone.
e2e_open 80 24
e2e_run "${no_sound[*]} '$e2e_binary' DEMO.SNG; echo \$? > exit.code"
e2e_wait_for 10 e2e_files_written exit.code || e2e_fail "80x24: the program did not end"
shows "this one is 80 x 24." || e2e_fail "80x24: no refusal"
if shows "sound device"; then e2e_fail "80x24: a sound notice after the refusal"; fi
rm -f "$e2e_work/exit.code"

# The main screen: the notice comes at once, and the first key does its job.
e2e_open 80 25
e2e_run "${no_sound[*]} '$e2e_binary' DEMO.SNG; echo \$? > exit.code"
e2e_wait_for 10 shows "1 of" || e2e_fail "main screen: not shown"
e2e_wait_for 10 shows "No sound device: playing silently." || e2e_fail "main screen: no notice on the Status Line"
e2e_send Down
e2e_wait_for 5 shows "2 of" || e2e_fail "main screen: the key after the notice was lost"
e2e_wait_for 10 notice_gone || e2e_fail "main screen: the notice stayed"
status_line | grep -q "<Ins>" || e2e_fail "main screen: the lock indicators did not come back: $(status_line)"
e2e_send Escape
e2e_wait_for 10 e2e_files_written exit.code || e2e_fail "main screen: Esc did not end the program"
e2e_check_no_sanitizer_report
[[ $(<"$e2e_work/exit.code") == 0 ]] || e2e_fail "main screen: exit code $(<"$e2e_work/exit.code")"
if shows "ALSA lib"; then e2e_fail "library noise on the terminal"; fi
echo "no_sound_device: ok"
