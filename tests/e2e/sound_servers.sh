# Private, headless sound servers with a null sink "tsink" (48 kHz mono,
# 16 bit) for the real-sound tests and the latency benchmark. Source it,
# then:
#   sound_server_missing KIND     prints what is not installed (empty: all is)
#   sound_server_start KIND DIR   starts the server in DIR (made here), exports
#                                 what its clients need, waits until it answers
#   sound_server_stop             stops what sound_server_start started
# KIND is "pulseaudio", or "pipewire": PipeWire with WirePlumber to link the
# streams and pipewire-pulse for PulseAudio clients (the recorder among
# them). Needs root, as the tests run it: nothing here reaches a desktop's
# own server, but a root shell may not have a runtime directory of its own.

sound_server_pids=()

sound_server_missing() {
  local tools=(pactl parecord) tool
  case $1 in
    pulseaudio) tools+=(pulseaudio) ;;
    pipewire) tools+=(pipewire wireplumber pipewire-pulse) ;;
  esac
  for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || printf '%s ' "$tool"
  done
}

# The sink, and nothing that reaches for devices, a session bus or portals:
# the server sees no sound card even on a machine that has one.
sound_server_pipewire_config() {
  local config=$1
  mkdir -p "$config/pipewire/pipewire.conf.d" "$config/wireplumber/main.lua.d" \
    "$config/wireplumber/bluetooth.lua.d"
  cat >"$config/pipewire/pipewire.conf.d/tsink.conf" <<'EOF'
context.objects = [
  { factory = adapter
    args = {
      factory.name = support.null-audio-sink
      node.name = tsink
      node.description = "Test sink"
      media.class = Audio/Sink
      audio.position = [ MONO ]
      audio.rate = 48000
      audio.format = S16LE
      object.linger = true
    }
  }
]
EOF
  cat >"$config/wireplumber/main.lua.d/60-headless.lua" <<'EOF'
alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
default_access.properties["enable-flatpak-portal"] = false
EOF
  echo 'bluez_monitor.enabled = false' >"$config/wireplumber/bluetooth.lua.d/60-headless.lua"
}

# Until the PulseAudio protocol answers with tsink as the default sink. The
# first client makes the socket's folder if the server has not yet, which
# pipewire-pulse then refuses: so the socket comes first.
sound_server_wait() {
  local dir=$1
  for _ in $(seq 1 200); do
    [[ -S $XDG_RUNTIME_DIR/pulse/native ]] && pactl info 2>/dev/null | grep -q '^Default Sink: tsink$' && return 0
    sleep 0.025
  done
  echo "sound_servers: the server in $dir did not come up" >&2
  cat "$dir"/*.log >&2 2>/dev/null
  return 1
}

sound_server_start() {
  local kind=$1 dir=$2
  mkdir -p -m 700 "$dir" "$dir/home" "$dir/runtime"
  export XDG_RUNTIME_DIR=$dir/runtime HOME=$dir/home XDG_CONFIG_HOME=$dir/config
  unset PULSE_SERVER PULSE_RUNTIME_PATH PIPEWIRE_REMOTE PIPEWIRE_RUNTIME_DIR DBUS_SESSION_BUS_ADDRESS || true
  # A client that finds no server must not start one of its own.
  echo "autospawn = no" >"$dir/client.conf"
  export PULSE_CLIENTCONFIG=$dir/client.conf
  case $kind in
    pulseaudio)
      pulseaudio --daemonize=no --system=false --exit-idle-time=-1 -n \
        --load=module-native-protocol-unix \
        --load="module-null-sink sink_name=tsink rate=48000 channels=1 format=s16le" \
        >"$dir/pulseaudio.log" 2>&1 &
      sound_server_pids+=($!)
      sound_server_wait "$dir" || return 1
      pactl set-default-sink tsink
      ;;
    pipewire)
      sound_server_pipewire_config "$XDG_CONFIG_HOME"
      pipewire >"$dir/pipewire.log" 2>&1 &
      sound_server_pids+=($!)
      # Its clients give up when the daemon's socket is not there yet.
      for _ in $(seq 1 200); do
        [[ -S $XDG_RUNTIME_DIR/pipewire-0 ]] && break
        sleep 0.025
      done
      wireplumber >"$dir/wireplumber.log" 2>&1 &
      sound_server_pids+=($!)
      pipewire-pulse >"$dir/pipewire-pulse.log" 2>&1 &
      sound_server_pids+=($!)
      sound_server_wait "$dir" || return 1
      ;;
    *)
      echo "sound_servers: no server kind $kind" >&2
      return 1
      ;;
  esac
}

sound_server_stop() {
  local i
  for ((i = ${#sound_server_pids[@]} - 1; i >= 0; i--)); do
    kill "${sound_server_pids[i]}" 2>/dev/null || true
    wait "${sound_server_pids[i]}" 2>/dev/null || true
  done
  sound_server_pids=()
}
