#!/usr/bin/env bash
# Builds everything and runs every test headless: the suite and the validators of the built
# VST3 and LV2; the suite again with the engine's SSE forms off; then the suite and the bundles
# under AddressSanitizer and UndefinedBehaviorSanitizer, and every fuzz target over its
# committed seeds.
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
ctest_log="$build/ctest-summary.log"
ctest --test-dir "$build" --output-on-failure -j "$jobs" | tee "$ctest_log"
total="$(sed -n 's/.*tests failed out of \([0-9][0-9]*\).*/\1/p' "$ctest_log" | tail -n 1)"

# The suite again with the engine's SSE forms off: the portable code other targets build.
bash "$root/scripts/portable-tests.sh"

# The suite and the built bundles (with their validators) under AddressSanitizer and
# UndefinedBehaviorSanitizer (clang-14, build-asan), then every fuzz target once over its
# committed seeds from that build. Hosted binaries run behind a private /opt.
bash "$root/scripts/sanitizers.sh" --with-vst3
bash "$root/scripts/fuzz.sh" --seeds-only --build-dir "$root/build-asan"

# Reached only when every step above passed (set -e).
echo "all checks: ${total:-0} passed, 0 failed"
