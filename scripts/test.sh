#!/usr/bin/env bash
# Builds everything and runs every test headless: the suite and the validators of the built
# VST3 and LV2, then the same under AddressSanitizer and UndefinedBehaviorSanitizer, and every
# fuzz target over its committed seeds.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORBIFLUX_BUILD_DIR:-$root/build}"
jobs="$(nproc)"

"$root/scripts/install-deps.sh"

export CCACHE_BASEDIR="$root"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$jobs"

# Headless: no display is needed; tests that want a window start their own Xvfb.
unset DISPLAY
ctest --test-dir "$build" --output-on-failure -j "$jobs"

# The suite and the built bundles (with their validators) under AddressSanitizer and
# UndefinedBehaviorSanitizer (clang-14, build-asan), then every fuzz target once over its
# committed seeds from that build. Hosted binaries run behind a private /opt.
bash "$root/scripts/sanitizers.sh" --with-vst3
bash "$root/scripts/fuzz.sh" --seeds-only --build-dir "$root/build-asan"
