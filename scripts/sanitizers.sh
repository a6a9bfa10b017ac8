#!/usr/bin/env bash
# Builds the test suite, the LV2 bundle with its validator and the fuzz targets with
# AddressSanitizer and UndefinedBehaviorSanitizer (clang-14), then runs the tests and the LV2
# validator. Any sanitizer report fails the run.
#
#     scripts/sanitizers.sh [--build-dir DIR] [--with-vst3] [-- <extra arguments of the test suites>]
#
# DIR defaults to build-asan. --with-vst3 also builds the VST3 validator (a second copy of
# JUCE to compile) and runs it on the sanitized VST3 bundle. The fuzz targets are built here so
# that scripts/fuzz.sh --build-dir <this build> runs their seeds without compiling again.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/sanitized-build.sh"
sanitized_parse_args "${ORBIFLUX_ASAN_BUILD_DIR:-$root/build-asan}" "$@"

# The first undefined behaviour ends the run with its report; only the checks that
# scripts/ubsan-suppressions.txt needs (code outside the project) recover, and then only from
# what it lists. The runtime is the shared one: JUCE links the plug-in modules with
# --no-undefined, and a module loaded by a sanitized host must share the host's runtime anyway.
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fsanitize-recover=signed-integer-overflow,nonnull-attribute,pointer-overflow"
flags+=" -fno-omit-frame-pointer -shared-libasan -fsanitize=fuzzer-no-link"
link_flags="-Wl,-rpath,$(dirname "$(clang-14 -print-file-name=libclang_rt.asan-x86_64.so)")"

# The build runs sanitized programs of its own (JUCE's LV2 TTL generator, test discovery); leak
# reports from those short runs are not what this script checks.
ASAN_OPTIONS=detect_leaks=0 sanitized_build "$flags" "$link_flags" "$link_flags" -DORBIFLUX_BUILD_FUZZERS=ON -- \
    orbiflux_fuzz_state_chunk orbiflux_fuzz_preset_file orbiflux_fuzz_settings_file orbiflux_fuzz_news_cache orbiflux_fuzz_news_list

export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:detect_invalid_pointer_pairs=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/scripts/ubsan-suppressions.txt"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan-suppressions.txt:print_suppressions=0"

sanitized_run "ASan + UBSan"
