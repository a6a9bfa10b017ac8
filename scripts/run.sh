#!/usr/bin/env bash
# Builds the plug-in, installs the VST3 and LV2 into the user's plug-in folders (~/.vst3,
# ~/.lv2) and starts the Standalone.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORBIFLUX_BUILD_DIR:-$root/build}"
source "$root/scripts/build-env.sh"

# The Standalone is a window on an X display (also under Wayland, through XWayland); without
# one that answers, JUCE's window creation crashes.
display_answers() {
    local host="${DISPLAY%%:*}" number="${DISPLAY#*:}"
    number="${number%%.*}"

    if ! [[ "$number" =~ ^[0-9]+$ ]] || [[ "$host" == */* ]]; then
        return 0 # a form not checked here: let the program try
    fi

    if [ -z "$host" ] || [ "$host" = unix ]; then
        [ -S "/tmp/.X11-unix/X$number" ]
    else
        timeout 5 bash -c 'exec 3<>"/dev/tcp/$0/$1"' "$host" "$((6000 + number))" 2> /dev/null
    fi
}

how="run it from a terminal of your desktop session, or without one as: xvfb-run -a bash scripts/run.sh (package xvfb)"
if [ -z "${DISPLAY:-}" ]; then
    echo "run.sh: no display to show the Standalone on (DISPLAY is not set): $how" >&2
    exit 1
elif ! display_answers; then
    echo "run.sh: the display DISPLAY=$DISPLAY does not answer: $how" >&2
    exit 1
fi

"$root/scripts/install-deps.sh"

orbiflux_build_env "$build"
# The tests, benchmarks and tools need the test command's packages; the plug-in does not.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DORBIFLUX_BUILD_TESTS=OFF -DORBIFLUX_BUILD_BENCH=OFF -DORBIFLUX_BUILD_TOOLS=OFF
cmake --build "$build" --target Orbiflux_All

artefacts="$build/Orbiflux_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Orbiflux.vst3" "$HOME/.lv2/Orbiflux.lv2"
cp -r "$artefacts/VST3/Orbiflux.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/Orbiflux.lv2" "$HOME/.lv2/"
echo "Installed Orbiflux.vst3 into $HOME/.vst3 and Orbiflux.lv2 into $HOME/.lv2"

exec "$artefacts/Standalone/Orbiflux"
