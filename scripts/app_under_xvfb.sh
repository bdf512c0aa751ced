# Sourced by the scripts that drive the real application under a virtual X server
# (screenshots.sh, idle_cpu.sh), after they set `script`, the name their messages start
# with. Gives them `app` (APP, or the Release build, brought up to date by build_app), `work` (a
# temporary folder that goes on exit together with the application and the server),
# fail, start_xvfb and launch_app, and finds the window's controls by their component ids:
# read_controls, measure_window, find_control and click_control.

source scripts/common.sh

app="${APP:-build/plugin/SlingrevPlugin_artefacts/Release/Standalone/SLINGREV}"

fail() { echo "$script: $*" >&2; exit 1; }

control_map="build/scripts/tools/control_map"

# Brings the Release build up to date (nothing to do when it is): the application, unless
# APP names another binary, and the control_map tool, which always comes from this tree.
build_app()
{
    local targets=(control_map)
    if [ -z "${APP:-}" ]; then targets+=(SlingrevPlugin_Standalone); fi
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
    cmake --build build --parallel "$jobs" --target "${targets[@]}"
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
    wait_for_window 30 "$app_pid" || fail "$window_wait_failure"
}

# The window's controls, "id x y w h" in design units, one a line, into $work/controls:
# read once, from the control_map tool, with settings folders of its own so that it
# neither reads the user's settings nor touches the application's of this run.
read_controls()
{
    mkdir -p "$work/map/home" "$work/map/config"
    env HOME="$work/map/home" XDG_CONFIG_HOME="$work/map/config" "$control_map" > "$work/controls" \
        || fail "control_map could not map the window's controls"
}

# Where the editor lies on the screen now. The window (X Y WW WH) has a 4-pixel border
# around the editor and the title bar above it; sets S (the editor's scale from its design
# width of 1280) and X0 Y0 (the editor's top left on screen).
measure_window()
{
    eval "$(xdotool getwindowgeometry --shell "$window")"
    WW=$WIDTH
    WH=$HEIGHT
    S=$(awk -v w="$WIDTH" 'BEGIN { printf "%.6f", (w - 8) / 1280 }')
    X0=$((X + 4))
    Y0=$(awk -v y="$Y" -v h="$HEIGHT" -v s="$S" 'BEGIN { printf "%d", y + h - 4 - int(820 * s + 0.5) }')
}

# The design rectangle that holds the controls named (one or more ids): sets CX CY CW CH.
find_control()
{
    local id x y w h
    local left="" top="" right="" bottom=""
    for id in "$@"; do
        read -r x y w h < <(awk -v id="$id" '$1 == id { print $2, $3, $4, $5; exit }' "$work/controls") \
            || fail "no control with the id $id"
        if [ -z "$left" ] || [ "$x" -lt "$left" ]; then left=$x; fi
        if [ -z "$top" ] || [ "$y" -lt "$top" ]; then top=$y; fi
        if [ -z "$right" ] || [ $((x + w)) -gt "$right" ]; then right=$((x + w)); fi
        if [ -z "$bottom" ] || [ $((y + h)) -gt "$bottom" ]; then bottom=$((y + h)); fi
    done
    CX=$left
    CY=$top
    CW=$((right - left))
    CH=$((bottom - top))
}

# Clicks the centre of the control with this id where the window shows it now.
click_control()
{
    measure_window
    find_control "$1"
    xdotool mousemove $(awk -v x="$CX" -v y="$CY" -v w="$CW" -v h="$CH" -v s="$S" -v x0="$X0" -v y0="$Y0" \
        'BEGIN { printf "%d %d", x0 + (x + w / 2) * s, y0 + (y + h / 2) * s }') click 1
}

# The start of a script that ctest runs with the application and the control_map tool as
# its arguments: checks both, reads the window's controls and starts the virtual X server.
start_with_tools()
{
    control_map="$1"
    [ -x "$app" ] || fail "no application at $app"
    [ -x "$control_map" ] || fail "no control_map tool at $control_map"
    read_controls
    start_xvfb
}
