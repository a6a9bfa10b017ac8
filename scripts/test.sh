#!/usr/bin/env bash
# Builds everything and runs every test headless: the suite and the validators of the built
# VST3 and LV2, then the same under AddressSanitizer and UndefinedBehaviorSanitizer, and every
# fuzz target over its committed seeds. Ends with one line of counts.
#
# Nothing is written outside the build folders (build, build-asan): the plug-in's folder tree
# of every program run here lives in <build folder>/test-data-home (ORBIFLUX_TEST_DATA_HOME),
# temporary files in build/tmp, the compiler cache in build/ccache, and HOME is build/home.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORBIFLUX_BUILD_DIR:-$root/build}"
jobs="$(nproc)"
source "$root/scripts/build-env.sh"

"$root/scripts/install-deps.sh" --tests

orbiflux_build_env "$build"
# Temporary files, and what programs keep in the home folder (caches, GLib's settings), stay
# in the build folder too.
mkdir -p "$build/tmp" "$build/home"
export TMPDIR="$build/tmp" HOME="$build/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_STATE_HOME="$HOME/.local/state"

# Warnings in our own code fail this build (not the one of scripts/run.sh).
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DORBIFLUX_BUILD_TESTS=ON -DORBIFLUX_BUILD_BENCH=ON -DORBIFLUX_BUILD_TOOLS=ON \
    -DORBIFLUX_WARNINGS_AS_ERRORS=ON
cmake --build "$build" -j "$jobs"

# Headless: no display is needed; tests that want a window start their own Xvfb.
unset DISPLAY
ctest_log="$build/ctest-summary.log"
ctest --test-dir "$build" --output-on-failure -j "$jobs" | tee "$ctest_log"
ctest_total="$(sed -n 's/.*tests failed out of \([0-9][0-9]*\).*/\1/p' "$ctest_log" | tail -n 1)"

# The suite again with the engine's SSE forms off: the portable code other targets build.
bash "$root/scripts/portable-tests.sh"

# The suite and the built bundles (with their validators) under AddressSanitizer and
# UndefinedBehaviorSanitizer (clang-14, build-asan), then every fuzz target once over its
# committed seeds from that build.
asan_log="$build/asan-summary.log"
bash "$root/scripts/sanitizers.sh" --with-vst3 | tee "$asan_log"
bash "$root/scripts/fuzz.sh" --seeds-only --build-dir "$root/build-asan"

# gtest's "[  PASSED  ] N tests." of each sanitized run, in order: suite, LV2, VST3.
read -r asan_suite asan_lv2 asan_vst3 <<< "$(sed -n 's/^\[  PASSED  \] \([0-9][0-9]*\) tests\{0,1\}\..*/\1/p' "$asan_log" | tr '\n' ' ')"
asan_total=$((asan_suite + asan_lv2 + asan_vst3))
seeds="$(find "$root/fuzz/corpus" -type f | wc -l)"
targets="$(find "$root/fuzz/corpus" -mindepth 1 -maxdepth 1 -type d | wc -l)"

# Reached only when every step above passed (set -e).
echo "all checks: $((ctest_total + asan_total + seeds)) passed, 0 failed" \
     "(ctest $ctest_total; ASan+UBSan: suite $asan_suite, LV2 validator $asan_lv2, VST3 validator $asan_vst3;" \
     "fuzz: $seeds seeds over $targets targets)"
