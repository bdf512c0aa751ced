# Sourced by the scripts that drive the real application under a virtual X server
# (screenshots.sh, idle_cpu.sh), after they set `script`, the name their messages start
# with. Gives them `app` (APP, or the Release build, brought up to date by build_app), `work` (a
# temporary folder that goes on exit together with the application and the server),
# fail, start_xvfb and launch_app.

source scripts/common.sh

app="${APP:-build/plugin/SlingrevPlugin_artefacts/Release/Standalone/SLINGREV}"

fail() { echo "$script: $*" >&2; exit 1; }

# Brings the Release build up to date (nothing to do when it is), unless APP names
# another binary.
build_app()
{
    if [ -z "${APP:-}" ]; then
        cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
        cmake --build build --parallel "$jobs" --target SlingrevPlugin_Standalone
    fi
}

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup()
{
    [ -n "$app_pid" ] && kill "$app_pid" 2> /dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A free display number from the server itself, a screen of the size given (default
# 1400x1000); the settings folders of this run only.
start_xvfb()
{
    : > "$work/display"
    Xvfb -displayfd 3 -screen 0 "${1:-1400x1000}x24" -nolisten tcp -noreset 3> "$work/display" 2>> "$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || fail "the virtual X server did not start"
    export DISPLAY=":$(head -n1 "$work/display")"
    mkdir -p "$work/home" "$work/config"
}

# Ends the virtual X server (the application must be gone), so that another can start.
stop_xvfb()
{
    kill "$xvfb_pid"
    wait "$xvfb_pid" 2> /dev/null || true
    xvfb_pid=""
}

# Starts the application with this run's settings folders and any NAME=value given,
# its output in $work/app.log; waits for its window and sets `window`.
launch_app()
{
    env HOME="$work/home" XDG_CONFIG_HOME="$work/config" "$@" JACK_NO_START_SERVER=1 "$app" >> "$work/app.log" 2>&1 &
    app_pid=$!
    window=$(timeout 30 xdotool search --sync --onlyvisible --name '^SLINGREV$' | head -n1) \
        || fail "no window within 30 s"
}
