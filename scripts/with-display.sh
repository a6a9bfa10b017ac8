#!/usr/bin/env bash
# Runs a command on a private virtual X display (Xvfb) with a window manager (openbox), and
# stops both afterwards. Hosted plug-in editors need the window manager: without one, some
# window-manager atoms do not exist and X rejects the host's window properties.
#
#     scripts/with-display.sh <command> [arguments...]
set -uo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 <command> [arguments...]" >&2
    exit 2
fi

# Display numbers from 90 up: a program run without any DISPLAY may fall back to :0, and must
# not find (and lose, when this script ends) a server of ours there.
xvfb_pid=""
for n in $(seq 90 190); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!

    for _ in $(seq 200); do
        [ -S "/tmp/.X11-unix/X$n" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.05
    done

    if [ -S "/tmp/.X11-unix/X$n" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
        export DISPLAY=":$n"
        break
    fi

    # Another server took this number meanwhile: try the next.
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
done

if [ -z "$xvfb_pid" ]; then
    echo "with-display.sh: Xvfb did not start" >&2
    exit 1
fi

openbox >/dev/null 2>&1 &
wm_pid=$!
sleep 0.5

"$@"
result=$?

kill "$wm_pid" 2>/dev/null
wait "$wm_pid" 2>/dev/null
kill "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
exit $result
