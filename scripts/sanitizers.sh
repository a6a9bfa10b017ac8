#!/usr/bin/env bash
# Builds the test suite, the LV2 bundle with its validator and the fuzz targets with
# AddressSanitizer and UndefinedBehaviorSanitizer (clang), then runs the tests and the LV2
# validator. Any sanitizer report fails the run.
#
#     scripts/sanitizers.sh [--build-dir DIR] [--with-vst3] [-- <extra orbiflux_tests arguments>]
#
# --with-vst3 also builds the VST3 validator (a second copy of JUCE to compile) and runs it on
# the sanitized VST3 bundle. The fuzz targets are built here so that scripts/fuzz.sh
# --build-dir <this build> can run their seeds without compiling everything again.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORBIFLUX_ASAN_BUILD_DIR:-$root/build-asan}"
with_vst3=0
test_args=()

while [ $# -gt 0 ]; do
    case "$1" in
        --build-dir) build="$(realpath -m "$2")"; shift 2 ;;
        --with-vst3) with_vst3=1; shift ;;
        --) shift; test_args=("$@"); break ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done

# Recovering from nothing: the first undefined behaviour ends the run with its report. The
# runtime is the shared one: JUCE links the plug-in modules with --no-undefined, and a module
# loaded by a sanitized host must share the host's runtime anyway.
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -shared-libasan -fsanitize=fuzzer-no-link"
runtime_dir="$(dirname "$(clang-14 -print-file-name=libclang_rt.asan-x86_64.so)")"
link_flags="-Wl,-rpath,$runtime_dir"

export CCACHE_BASEDIR="$root"
cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$link_flags" -DCMAKE_MODULE_LINKER_FLAGS="$link_flags" -DCMAKE_SHARED_LINKER_FLAGS="$link_flags" \
    -DORBIFLUX_BUILD_FUZZERS=ON -DORBIFLUX_BUILD_BENCH=OFF

targets=(orbiflux_tests orbiflux_lv2_validator orbiflux_fuzz_state_chunk orbiflux_fuzz_preset_file orbiflux_fuzz_settings_file)

if [ "$with_vst3" = 1 ]; then
    targets+=(orbiflux_vst3_validator)
fi

# The build runs sanitized programs of its own (JUCE's LV2 TTL generator, test discovery); leak
# reports from those short runs are not what this script checks.
ASAN_OPTIONS=detect_leaks=0 cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:detect_invalid_pointer_pairs=1:strict_string_checks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan-suppressions.txt:print_suppressions=0"
unset DISPLAY

status=0

echo "== orbiflux_tests (ASan + UBSan)"
"$root/scripts/private-opt.sh" "$build/tests/orbiflux_tests" "${test_args[@]}" || status=1

echo "== LV2 validator on the sanitized bundle (ASan + UBSan)"
"$root/scripts/private-opt.sh" "$build/tools/lv2_host/orbiflux_lv2_validator" \
    --bundle="$build/Orbiflux_artefacts/RelWithDebInfo/LV2/Orbiflux.lv2" || status=1

if [ "$with_vst3" = 1 ]; then
    echo "== VST3 validator on the sanitized bundle (ASan + UBSan)"
    "$root/scripts/private-opt.sh" \
        "$build/tools/vst3_validator/orbiflux_vst3_validator_artefacts/RelWithDebInfo/orbiflux_vst3_validator" \
        --plugin="$build/Orbiflux_artefacts/RelWithDebInfo/VST3/Orbiflux.vst3" || status=1
fi

if [ "$status" = 0 ]; then
    echo "sanitizers: no reports"
else
    echo "sanitizers: FAILED" >&2
fi

exit "$status"
