#!/usr/bin/env bash
# Builds the plug-in, installs the VST3 and LV2 into the user's plug-in folders and starts
# the Standalone.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORBIFLUX_BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"

export CCACHE_BASEDIR="$root"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target Orbiflux_All

artefacts="$build/Orbiflux_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Orbiflux.vst3" "$HOME/.lv2/Orbiflux.lv2"
cp -r "$artefacts/VST3/Orbiflux.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/Orbiflux.lv2" "$HOME/.lv2/"
echo "Installed Orbiflux.vst3 into $HOME/.vst3 and Orbiflux.lv2 into $HOME/.lv2"

exec "$artefacts/Standalone/Orbiflux"
