#!/usr/bin/env bash
# The real application under a virtual X server reads a settings file's text and nothing
# it names, and a file its trial took never crashes it.
# (a) The window's file and the language file each declare an external DTD "6" and use an
#     entity it would define: relative to where the settings used to be read from
#     (/proc/self/fd), that is the process's own descriptor 6, a pipe. The window shows,
#     SIGTERM ends the application at once, and the files were read (the entity as its
#     bare name) and nothing set aside. The same with "/dev/stdin" while the application's
#     standard input is a pipe nobody writes.
# (b) A DTD naming a FIFO nobody writes: two starts in a row each show the window within
#     a few seconds.
# (c) Under `ulimit -s unlimited` (a new thread then gets a fixed 2 MiB of stack), a
#     language file nested 30,000 deep, touched once the window shows, and the language
#     button: the application lives and ends with status 0.
#
#   tests/ui/standalone_settings_text.sh <application> <control_map tool>
set -euo pipefail
APP="$1"
cd "$(dirname "$0")/../.."
script=standalone_settings_text
source scripts/app_under_xvfb.sh
start_with_tools "$2"

window_file="$work/home/.config/SLINGREV.settings"
language_file="$work/config/Krumelstad/GJUTERIBODEN.settings"
mkdir -p "$(dirname "$window_file")" "$(dirname "$language_file")"

# A pipe nobody writes, held open by this script as descriptor 7.
mkfifo "$work/held"
exec 7<> "$work/held"

naming_a_dtd()
{
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE PROPERTIES SYSTEM "%s">\n<PROPERTIES>\n' "$1"
    printf '  <VALUE name="sprak" val="en"/>\n  <VALUE name="marker" val="&x;"/>\n</PROPERTIES>\n'
}

# launch_within SECONDS [stdin]: starts the application (its standard input the held pipe
# when asked; otherwise /dev/null, as for any command started in the background) and
# waits that long at most for its window.
launch_within()
{
    if [ "${2:-}" = pipe ]; then
        env HOME="$work/home" XDG_CONFIG_HOME="$work/config" JACK_NO_START_SERVER=1 "$app" <&7 >> "$work/app.log" 2>&1 &
    else
        env HOME="$work/home" XDG_CONFIG_HOME="$work/config" JACK_NO_START_SERVER=1 "$app" >> "$work/app.log" 2>&1 &
    fi
    app_pid=$!
    wait_for_window "$1" "$app_pid" || fail "$what: $window_wait_failure"
}

# SIGTERM, and the application must be gone within 10 s with status 0.
quit_at_once()
{
    kill -TERM "$app_pid"
    for _ in $(seq 100); do kill -0 "$app_pid" 2> /dev/null || break; sleep 0.1; done
    if kill -0 "$app_pid" 2> /dev/null; then
        fail "$what: still running 10 s after SIGTERM (waiting in $(cat /proc/"$app_pid"/wchan 2> /dev/null))"
    fi
    local status=0
    wait "$app_pid" || status=$?
    app_pid=""
    [ "$status" -eq 0 ] || fail "$what: ended with status $status"
}

nothing_set_aside()
{
    if ls "$window_file".damaged* "$language_file".damaged* > /dev/null 2>&1; then
        fail "$what: a settings file was set aside"
    fi
}

# (a)
for dtd in 6 /dev/stdin; do
    what="a DTD named \"$dtd\""
    stdin=null
    [ "$dtd" = /dev/stdin ] && stdin=pipe
    naming_a_dtd "$dtd" > "$window_file"
    naming_a_dtd "$dtd" > "$language_file"
    : > "$work/app.log"
    launch_within 20 "$stdin"
    quit_at_once
    grep -q 'name="marker" val="x"' "$window_file" || fail "$what: the window's file was not read and saved"
    nothing_set_aside
done

# (b)
what="a DTD naming a FIFO nobody writes"
mkfifo "$work/nobody-writes"
rm -f "$window_file" "$language_file"
naming_a_dtd "$work/nobody-writes" > "$window_file"
for start in 1 2; do
    launch_within 10
    quit_at_once
done
nothing_set_aside

# (c)
what="a language file nested 30,000 deep under ulimit -s unlimited"
rm -f "$window_file" "$language_file"
# (The nesting lies outside the VALUE elements: JUCE's reader walks it and keeps nothing
# of it, so the save stays small and only the stack stands in the way.)
python3 -c 'import sys; n = 30000; sys.stdout.write("<PROPERTIES><VALUE name=\"sprak\" val=\"sv\"/><nested>" + "<a>" * n + "</a>" * n + "</nested></PROPERTIES>")' \
    > "$work/deep.settings"
cp "$work/deep.settings" "$language_file"
if ! (ulimit -s unlimited) 2> /dev/null; then
    echo "skipped (the stack limit cannot be raised here): $what"
else
    ulimit -s unlimited
    launch_within 30
    sleep 1
    # Another program's change: a file the application has not tried as it is now.
    [ -e "$language_file" ] || cp "$work/deep.settings" "$language_file"
    touch "$language_file"
    click_control languageButton
    for _ in $(seq 100); do grep -q 'name="sprak"' "$language_file" 2> /dev/null && break; sleep 0.1; done
    kill -0 "$app_pid" 2> /dev/null || fail "$what: the application died after the language button"
    quit_at_once
    grep -q 'name="sprak"' "$language_file" || fail "$what: the language choice was not saved"
    cmp -s "$language_file.damaged" "$work/deep.settings" || fail "$what: the deep file was not kept aside whole"
fi

echo "ok: a settings text that names other files is read alone; a deep file is set aside under any stack limit"
