# Sourced by scripts/sanitizers.sh and scripts/tsan.sh: their common options, a clang-14 build
# of the tree with sanitizer flags, and running the test suite and the validators on it.
#
# Options of both scripts: [--build-dir DIR] [--with-vst3] [-- <extra orbiflux_tests arguments>]

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/build-env.sh"
with_vst3=0
test_args=()

# sanitized_parse_args <default build dir> "$@": sets build, with_vst3 and test_args.
sanitized_parse_args() {
    build="$1"
    shift

    while [ $# -gt 0 ]; do
        case "$1" in
            --build-dir) build="$(realpath -m "$2")"; shift 2 ;;
            --with-vst3) with_vst3=1; shift ;;
            --) shift; test_args=("$@"); break ;;
            *) echo "unknown option $1" >&2; exit 2 ;;
        esac
    done
}

# sanitized_build <compile flags> <executable link flags> <module link flags> <extra cmake
# arguments...> -- <targets...>: configures $build (RelWithDebInfo: the optimiser on, JUCE's
# assertions off, as shipped; a warning in our own code is an error, as in the GCC build of
# scripts/test.sh) and builds the targets, plus the VST3 validator with --with-vst3.
sanitized_build() {
    local flags="$1" exe_link="$2" module_link="$3"
    shift 3
    local cmake_args=()

    while [ $# -gt 0 ] && [ "$1" != "--" ]; do
        cmake_args+=("$1")
        shift
    done

    shift
    local targets=("$@" orbiflux_tests orbiflux_lv2_validator)

    if [ "$with_vst3" = 1 ]; then
        targets+=(orbiflux_vst3_validator)
    fi

    orbiflux_build_env "$build"
    cmake -S "$root" -B "$build" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="$exe_link" -DCMAKE_MODULE_LINKER_FLAGS="$module_link" -DCMAKE_SHARED_LINKER_FLAGS="$module_link" \
        -DORBIFLUX_BUILD_BENCH=OFF -DORBIFLUX_WARNINGS_AS_ERRORS=ON "${cmake_args[@]}"

    cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
}

# sanitized_run <label> [validator gtest filter]: the test suite, then the LV2 validator (and
# with --with-vst3 the VST3 validator) on the bundles of this build. Returns 1 when anything
# failed or reported. Each program keeps the plug-in's folder tree in this build's own data
# folder (cmake/IsolatedDataHome.cpp).
sanitized_run() {
    local label="$1" filter="${2:-*}" status=0
    local artefacts="$build/Orbiflux_artefacts/RelWithDebInfo"
    unset DISPLAY

    echo "== orbiflux_tests ($label)"
    "$build/tests/orbiflux_tests" "${test_args[@]}" || status=1

    echo "== LV2 validator on the sanitized bundle ($label)"
    "$build/tools/lv2_host/orbiflux_lv2_validator" \
        --bundle="$artefacts/LV2/Orbiflux.lv2" --gtest_filter="$filter" || status=1

    if [ "$with_vst3" = 1 ]; then
        echo "== VST3 validator on the sanitized bundle ($label)"
        "$build/tools/vst3_validator/orbiflux_vst3_validator_artefacts/RelWithDebInfo/orbiflux_vst3_validator" \
            --plugin="$artefacts/VST3/Orbiflux.vst3" --gtest_filter="$filter" || status=1
    fi

    if [ "$status" = 0 ]; then
        echo "$label: no reports"
    else
        echo "$label: FAILED" >&2
    fi

    return "$status"
}
