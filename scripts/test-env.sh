# Sourced by the test command: the environment every test runs in.
# Offscreen windows, WebEngine without its sandbox (tests run as root) and without the network,
# "Arial" from Liberation Sans, and a private PulseAudio daemon with a null sink.
# nv_test_env_stop ends the daemon.

nv_test_env_start() {
    local state=$1
    mkdir -p "$state"
    export QT_QPA_PLATFORM=offscreen
    export QTWEBENGINE_DISABLE_SANDBOX=1
    # The browser engine reaches no network: every web address goes to a proxy that is not
    # there (local pages and tiles are files).
    export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --no-sandbox --proxy-server=127.0.0.1:9"

    # Metric-compatible "Arial", whatever the machine's own fontconfig says.
    cat >"$state/fonts.conf" <<'FONTS'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <alias binding="same"><family>Arial</family><prefer><family>Liberation Sans</family></prefer></alias>
  <cachedir>FONT_CACHE</cachedir>
</fontconfig>
FONTS
    sed -i "s|FONT_CACHE|$state/fontcache|" "$state/fonts.conf"
    export FONTCONFIG_FILE="$state/fonts.conf"

    # A private sound server that plays into nothing.
    export PULSE_RUNTIME_PATH="$state/pulse"
    export PULSE_STATE_PATH="$state/pulse"
    mkdir -p "$PULSE_RUNTIME_PATH"
    chmod 700 "$PULSE_RUNTIME_PATH"
    export PULSE_SERVER="unix:$PULSE_RUNTIME_PATH/native"
    if command -v pulseaudio >/dev/null; then
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
            --disable-shm=yes --log-target=file:"$state/pulse.log" \
            -L "module-native-protocol-unix socket=$PULSE_RUNTIME_PATH/native auth-anonymous=1" \
            -L "module-null-sink sink_name=nv_null" \
            -L "module-always-sink" >/dev/null 2>&1 &
        NV_PULSE_PID=$!
        for _ in $(seq 50); do
            pactl info >/dev/null 2>&1 && break
            sleep 0.1
        done
        if pactl info >/dev/null 2>&1; then
            pactl set-default-sink nv_null >/dev/null 2>&1 || true
            echo "test-env: PulseAudio null sink at $PULSE_SERVER"
        else
            echo "test-env: PulseAudio did not start; sound tests play silently" >&2
        fi
    fi
}

nv_test_env_stop() {
    if [ -n "${NV_PULSE_PID:-}" ]; then
        kill "$NV_PULSE_PID" 2>/dev/null || true
        wait "$NV_PULSE_PID" 2>/dev/null || true
        NV_PULSE_PID=
    fi
}
