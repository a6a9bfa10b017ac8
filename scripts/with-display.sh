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

display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!

for _ in $(seq 200); do
    [ -s "$display_file" ] && break
    sleep 0.05
done

if [ ! -s "$display_file" ]; then
    echo "with-display.sh: Xvfb did not start" >&2
    kill "$xvfb_pid" 2>/dev/null
    rm -f "$display_file"
    exit 1
fi

export DISPLAY=":$(head -n 1 "$display_file")"
rm -f "$display_file"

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
