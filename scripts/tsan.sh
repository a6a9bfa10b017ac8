#!/usr/bin/env bash
# Runs the test suite and the validators' threaded host checks under ThreadSanitizer
# (clang-14). Not part of CI: it takes a full build of its own and runs several times slower.
#
#     scripts/tsan.sh [--build-dir DIR] [--with-vst3] [-- <extra arguments of the test suites>]
#
# DIR defaults to build-tsan. The validators' threaded checks run audio on one thread while
# another changes parameters or restores states, and four instances on four threads at once,
# through the built LV2 (and with --with-vst3 the VST3) bundle. Any data race report fails
# the run.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/sanitized-build.sh"
sanitized_parse_args "${ORBIFLUX_TSAN_BUILD_DIR:-$root/build-tsan}" "$@"

# The static runtime in the executables (clang 14's shared ThreadSanitizer runtime crashes
# before main); the plug-in modules then take its symbols from the host that loads them.
# The runtime brings its own operator new and delete; the test suite's allocation counter
# defines them too, and the runtime's must win (the counting tests are left out below).
sanitized_build "-fsanitize=thread -fno-omit-frame-pointer" "-Wl,--allow-multiple-definition" "" \
    -DORBIFLUX_MODULES_ALLOW_UNDEFINED=ON --

if [ ${#test_args[@]} -eq 0 ]; then
    test_args=(--gtest_filter=-Realtime.NoAllocationOnceABlockOfThatSizeHasBeenSeen:Realtime.AllocationCounterSeesAllocations)
fi

export TSAN_OPTIONS="halt_on_error=0:second_deadlock_stack=1:exitcode=66:suppressions=$root/scripts/tsan-suppressions.txt"

sanitized_run "TSan" "Lifecycle.FourInstancesAtOnceOnTheirOwnThreads:Parameters.ChangesFromTheMessageThreadWhileAudioRuns:State.RestoredOnTheMessageThreadWhileAudioRuns"
