#!/usr/bin/env bash
# Starts many callers of scripts/with-display.sh at once, each running the display probe, and
# fails unless every caller got a display with a window manager of its own that lasted until
# all of them had one.
#
#     concurrent-callers.sh <display probe> <number of callers>
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
probe="$1"
callers="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/display-callers.XXXXXX")" || exit 1
trap 'rm -rf "$work"' EXIT
mkdir "$work/meeting" "$work/callers"

pids=()
for i in $(seq "$callers"); do
    # A caller that fails still arrives at the meeting, so that the others stop waiting.
    ( bash "$root/scripts/with-display.sh" "$probe" "$work/meeting" "$callers" \
          > "$work/callers/$i.out" 2> "$work/callers/$i.err" \
      || { touch "$work/meeting/failed-$i"; exit 1; } ) &
    pids+=($!)
done

status=0
for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
        echo "caller $((i + 1)) failed:" >&2
        cat "$work/callers/$((i + 1)).err" >&2
        status=1
    fi
done

displays="$(cat "$work"/callers/*.out)"
distinct="$(sort -u <<< "$displays" | grep -c .)"
echo "$callers callers, $distinct distinct displays: $(tr '\n' ' ' <<< "$displays")"

if [ "$status" = 0 ] && [ "$distinct" != "$callers" ]; then
    echo "two callers were given the same display" >&2
    status=1
fi

exit "$status"
