#!/usr/bin/env bash
# Runs a command on a private virtual X display (Xvfb) with a window manager (openbox), and
# stops both afterwards. Hosted plug-in editors need the window manager: without one, some
# window-manager atoms do not exist and X rejects the host's window properties.
#
#     scripts/with-display.sh <command> [arguments...]
#
# Any number of callers may run at once: each gets a display of its own.
set -uo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 <command> [arguments...]" >&2
    exit 2
fi

for program in Xvfb openbox; do
    if ! command -v "$program" > /dev/null; then
        echo "with-display.sh: $program is not installed (scripts/install-deps.sh --tests installs it)" >&2
        exit 1
    fi
done

# How long a server or the window manager may take to come up on a busy machine.
start_seconds=60

work="$(mktemp -d "${TMPDIR:-/tmp}/with-display.XXXXXX")" || exit 1
xvfb_pid=""
wm_pid=""

stop_all() {
    for pid in $wm_pid $xvfb_pid; do
        kill "$pid" 2> /dev/null
        wait "$pid" 2> /dev/null
    done
    rm -rf "$work"
}
trap stop_all EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# Both servers say through a pipe when they are ready. open_ready makes a fresh pipe with
# ready_w, a writing end for the server to inherit, and ready_r, ours to read from (the server
# must not inherit that one: close it with {ready_r}<&-). await_ready, called once the server
# is started, closes our writing end and sets ready_line to the line the server writes, or to
# nothing when every writer has ended without one (the server has gone) or after
# start_seconds.
open_ready() {
    rm -f "$work/ready"
    mkfifo "$work/ready" || exit 1
    exec {ready_w}<> "$work/ready"
    exec {ready_r}< "$work/ready"
}

await_ready() {
    exec {ready_w}>&-
    ready_line=""
    read -r -t "$start_seconds" -u "$ready_r" ready_line
    exec {ready_r}<&-
}

# Display numbers from 90 up: a program run without any DISPLAY may fall back to :0, and must
# not find (and lose, when this script ends) a server of ours there. Which caller gets a number
# is decided by the X server itself, atomically through its lock file: Xvfb reports the
# number on -displayfd only once it holds the display and listens; a server that finds the
# number taken ends without reporting, and the next number is tried. Callers start at
# different numbers, so that those started together seldom try the same ones.
first=$((RANDOM % 100))
for i in $(seq 0 99); do
    n=$((90 + (first + i) % 100))
    [ -e "/tmp/.X$n-lock" ] && continue

    open_ready
    Xvfb ":$n" -displayfd "$ready_w" -screen 0 1920x1080x24 -nolisten tcp {ready_r}<&- > "$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    await_ready

    if [ "$ready_line" = "$n" ]; then
        export DISPLAY=":$n"
        break
    fi

    kill "$xvfb_pid" 2> /dev/null
    wait "$xvfb_pid" 2> /dev/null
    xvfb_pid=""
done

if [ -z "$xvfb_pid" ]; then
    echo "with-display.sh: Xvfb did not start on any display from :90 to :189; its last words:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi

# openbox runs its start-up command once it manages the screen.
open_ready
WITH_DISPLAY_READY="$work/ready" openbox --sm-disable \
    --startup "sh -c 'echo managing > \"\$WITH_DISPLAY_READY\"'" {ready_r}<&- > "$work/openbox.log" 2>&1 &
wm_pid=$!
await_ready

if [ "$ready_line" != managing ]; then
    echo "with-display.sh: the window manager did not start on $DISPLAY:" >&2
    cat "$work/openbox.log" >&2
    exit 1
fi

"$@"
