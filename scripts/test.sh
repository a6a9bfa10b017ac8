#!/usr/bin/env bash
# Checks the layers drawn in README.md, then builds everything and runs every test headless:
# the suite and the validators of the built VST3 and LV2, the suite again with the engine's portable code, then the suite and the
# validators under AddressSanitizer and UndefinedBehaviorSanitizer, and every fuzz target over
# its committed seeds. Ends with one line of counts.
#
# Nothing is written outside the build folders (build, build-portable, build-asan): the
# plug-in's folder tree of every program run here lives in <build folder>/test-data-home
# (ORBIFLUX_TEST_DATA_HOME), temporary files in build/tmp, the compiler cache in build/ccache,
# and HOME is build/home.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORBIFLUX_BUILD_DIR:-$root/build}"
jobs="$(nproc)"
source "$root/scripts/build-env.sh"

# The layers drawn in README.md, before anything is built: a file that includes a folder drawn
# above its own fails the run at once.
bash "$root/scripts/check-layers.sh" "$root"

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

# The counts of each GoogleTest run in a log, in order, one line "passed skipped" per run.
gtest_counts() {
    awk '/^\[==========\] [0-9]+ tests? from .* ran\./ { if (runs++) print passed, skipped; passed = 0; skipped = 0 }
         /^\[  PASSED  \] [0-9]+ tests?\./ { passed = $4 }
         /^\[  SKIPPED \] [0-9]+ tests?[.,]/ { skipped = $4 }
         END { if (runs) print passed, skipped }' "$1"
}

# "N" or "N + M skipped".
counted() {
    if [ "$2" -gt 0 ]; then
        echo "$1 + $2 skipped"
    else
        echo "$1"
    fi
}

# Headless: no display is needed; tests that want a window start their own Xvfb.
unset DISPLAY
ctest_log="$build/ctest-summary.log"
ctest --test-dir "$build" --output-on-failure -j "$jobs" | tee "$ctest_log"
ctest_total="$(sed -n 's/.*tests failed out of \([0-9][0-9]*\).*/\1/p' "$ctest_log" | tail -n 1)"
# CTest counts a skipped test as not failed; its closing list names each one.
ctest_skipped="$(grep -c '^[[:space:]]*[0-9][0-9]* - .* (Skipped)$' "$ctest_log" || true)"
ctest_passed=$((ctest_total - ctest_skipped))

# The suite again with the engine's SSE forms off: the portable code other targets build.
portable_log="$build/portable-summary.log"
bash "$root/scripts/portable-tests.sh" | tee "$portable_log"
# Two runs there: the suite, then the DSP suite.
read -r portable_passed portable_skipped <<< "$(gtest_counts "$portable_log" | awk '{ p += $1; s += $2 } END { print p, s }')"

# The suite and the built bundles (with their validators) under AddressSanitizer and
# UndefinedBehaviorSanitizer (clang-14, build-asan), then every fuzz target once over its
# committed seeds from that build.
asan_log="$build/asan-summary.log"
bash "$root/scripts/sanitizers.sh" --with-vst3 | tee "$asan_log"
bash "$root/scripts/fuzz.sh" --seeds-only --build-dir "$root/build-asan"

# The sanitized runs in order: suite, DSP suite, LV2 validator, VST3 validator.
mapfile -t asan_runs < <(gtest_counts "$asan_log")
if [ "${#asan_runs[@]}" -ne 4 ]; then
    echo "test.sh: expected the counts of 4 sanitized runs in $asan_log, found ${#asan_runs[@]}" >&2
    exit 1
fi
read -r asan_suite asan_suite_skipped <<< "${asan_runs[0]}"
read -r asan_dsp asan_dsp_skipped <<< "${asan_runs[1]}"
asan_suite=$((asan_suite + asan_dsp))
asan_suite_skipped=$((asan_suite_skipped + asan_dsp_skipped))
read -r asan_lv2 asan_lv2_skipped <<< "${asan_runs[2]}"
read -r asan_vst3 asan_vst3_skipped <<< "${asan_runs[3]}"

seeds="$(find "$root/fuzz/corpus" -type f | wc -l)"
targets="$(find "$root/fuzz/corpus" -mindepth 1 -maxdepth 1 -type d | wc -l)"

passed=$((ctest_passed + portable_passed + asan_suite + asan_lv2 + asan_vst3 + seeds))
skipped=$((ctest_skipped + portable_skipped + asan_suite_skipped + asan_lv2_skipped + asan_vst3_skipped))

# Reached only when every step above passed (set -e).
echo "all checks: $passed passed, $skipped skipped, 0 failed" \
     "(ctest $(counted "$ctest_passed" "$ctest_skipped");" \
     "portable suite $(counted "$portable_passed" "$portable_skipped");" \
     "ASan+UBSan: suite $(counted "$asan_suite" "$asan_suite_skipped")," \
     "LV2 validator $(counted "$asan_lv2" "$asan_lv2_skipped")," \
     "VST3 validator $(counted "$asan_vst3" "$asan_vst3_skipped");" \
     "fuzz: $seeds seeds over $targets targets)"
