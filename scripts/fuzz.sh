#!/usr/bin/env bash
# Builds and runs the libFuzzer targets of fuzz/ (clang-14, AddressSanitizer and
# UndefinedBehaviorSanitizer).
#
#     scripts/fuzz.sh --seeds-only [--build-dir DIR] [target...]
#         runs every target once over its committed seeds (fuzz/corpus/<target>); what CI does
#     scripts/fuzz.sh --time SECONDS [--build-dir DIR] [target...]
#         fuzzes the targets in parallel for SECONDS each; new inputs and crashes go to
#         DIR/fuzz-work/<target>/, the committed seeds are only read
#
# Targets: state_chunk, preset_file, settings_file, news_cache, news_list (all when none is
# named).
# DIR defaults to build-fuzz; an already configured build (scripts/sanitizers.sh configures
# build-asan with the fuzz targets in it) is built as it is, without reconfiguring.
#
# Every run keeps the plug-in's folder tree in a temporary folder. Timed runs also happen in a
# private mount namespace where the root file system is read-only, except DIR/fuzz-work (which
# also holds TMPDIR): a fuzzed settings file may name any folder as its settings folder, and
# loading it saves the settings there. The committed seeds name none outside the tree.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/build-env.sh"
build="${ORBIFLUX_FUZZ_BUILD_DIR:-$root/build-fuzz}"
mode=""
seconds=0
targets=()

while [ $# -gt 0 ]; do
    case "$1" in
        --build-dir) build="$(realpath -m "$2")"; shift 2 ;;
        --seeds-only) mode=seeds; shift ;;
        --time) mode=timed; seconds="$2"; shift 2 ;;
        state_chunk|preset_file|settings_file|news_cache|news_list) targets+=("$1"); shift ;;
        *) echo "unknown argument $1" >&2; exit 2 ;;
    esac
done

if [ -z "$mode" ]; then
    echo "usage: $0 (--seeds-only | --time SECONDS) [--build-dir DIR] [target...]" >&2
    exit 2
fi

if [ ${#targets[@]} -eq 0 ]; then
    targets=(state_chunk preset_file settings_file news_cache news_list)
fi

orbiflux_build_env "$build"

if [ ! -f "$build/CMakeCache.txt" ]; then
    flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined -fsanitize-recover=signed-integer-overflow,nonnull-attribute,pointer-overflow -fno-omit-frame-pointer"
    cmake -S "$root" -B "$build" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DORBIFLUX_BUILD_FUZZERS=ON -DORBIFLUX_BUILD_TESTS=OFF -DORBIFLUX_BUILD_BENCH=OFF -DORBIFLUX_BUILD_TOOLS=OFF \
        -DORBIFLUX_WARNINGS_AS_ERRORS=ON
fi

build_targets=()
for t in "${targets[@]}"; do
    build_targets+=("orbiflux_fuzz_$t")
done

ASAN_OPTIONS=detect_leaks=0 cmake --build "$build" -j "$(nproc)" --target "${build_targets[@]}"

export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/scripts/ubsan-suppressions.txt"
unset DISPLAY

if [ "$mode" = seeds ]; then
    status=0

    for t in "${targets[@]}"; do
        echo "== $t: seeds"
        "$build/fuzz/orbiflux_fuzz_$t" -runs=0 -timeout=10 "$root/fuzz/corpus/$t" || status=1
    done

    exit "$status"
fi

# Timed: every target in its own sandbox, all at once.
work="$build/fuzz-work"
mkdir -p "$work"

sandbox='mount --bind "$WORK" "$WORK" && mount -o remount,bind,ro / && exec "$@"'

sandboxed() {
    local ns
    for ns in "--mount" "--user --map-root-user --mount"; do
        # shellcheck disable=SC2086
        if unshare $ns --propagation private true 2>/dev/null; then
            # shellcheck disable=SC2086
            WORK="$work" unshare $ns --propagation private sh -c "$sandbox" fuzz-sandbox "$@"
            return
        fi
    done

    if [ "${ORBIFLUX_ALLOW_UNSANDBOXED_FUZZING:-}" = 1 ]; then
        "$@"
        return
    fi

    echo "fuzz.sh: no mount namespace for the sandbox; set ORBIFLUX_ALLOW_UNSANDBOXED_FUZZING=1 to fuzz without it" >&2
    return 1
}

pids=()
for t in "${targets[@]}"; do
    mkdir -p "$work/$t/corpus" "$work/$t/artifacts" "$work/$t/tmp"
    log="$work/$t/fuzz.log"
    dict="$root/fuzz/xml.dict"
    if [ "$t" = news_list ]; then
        dict="$root/fuzz/json.dict"
    fi
    echo "== $t: fuzzing for $seconds s (log: $log)"
    TMPDIR="$work/$t/tmp" sandboxed "$build/fuzz/orbiflux_fuzz_$t" \
        -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=4096 \
        -dict="$dict" \
        -artifact_prefix="$work/$t/artifacts/" \
        "$work/$t/corpus" "$root/fuzz/corpus/$t" > "$log" 2>&1 &
    pids+=($!)
done

status=0
for i in "${!pids[@]}"; do
    t="${targets[$i]}"
    if wait "${pids[$i]}"; then
        result="no findings"
    else
        result="FINDINGS (see $work/$t/artifacts and the log)"
        status=1
    fi
    runs="$(grep -E '^stat::number_of_executed_units' "$work/$t/fuzz.log" | awk '{print $2}' || true)"
    echo "$t: ${runs:-?} executions, $result"
done

exit "$status"
