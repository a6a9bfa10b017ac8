#!/usr/bin/env bash
# Builds the test suites with the engine's SSE forms switched off (the portable vector code a
# target without SSE compiles) and runs them. Only the test binaries are built, in a build
# folder of its own that later runs reuse.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/build-env.sh"
build="${ORBIFLUX_PORTABLE_BUILD_DIR:-$root/build-portable}"

orbiflux_build_env "$build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORBIFLUX_NO_SSE=ON \
      -DORBIFLUX_BUILD_BENCH=OFF -DORBIFLUX_BUILD_TOOLS=OFF > /dev/null
cmake --build "$build" -j "$(nproc)" --target orbiflux_tests orbiflux_dsp_tests

unset DISPLAY
"$build/tests/orbiflux_tests" --gtest_brief=1
"$build/tests/dsp/orbiflux_dsp_tests" --gtest_brief=1
