#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing, through apt-get (and sudo when not root).
#
#     scripts/install-deps.sh            what building and running the plug-in needs (run.sh)
#     scripts/install-deps.sh --tests    that, and the tools of the test command (test.sh)
set -euo pipefail

# Building and running. juce-modules-source brings JUCE and the -dev packages it builds
# against (GTK, WebKit, curl, ALSA, X11, FreeType...); the two font packages are embedded
# into the plug-in by the build.
packages=(
    build-essential cmake ninja-build pkg-config
    juce-modules-source
    zlib1g-dev libcurl4-gnutls-dev
    fonts-roboto-unhinted fonts-font-awesome
)

# Testing: GoogleTest and Google Benchmark, lilv for our LV2 host, clang-14 with its
# sanitizer and fuzzer runtimes, Xvfb for tests that need a window, xdotool to drive the
# Standalone there, ccache.
test_packages=(
    ccache
    libgtest-dev libbenchmark-dev
    liblilv-dev lilv-utils
    clang libclang-rt-14-dev
    xvfb xauth openbox xdotool
)

case "${1:-}" in
    "") ;;
    --tests) packages+=("${test_packages[@]}") ;;
    *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo > /dev/null; then
        echo "install-deps.sh: these packages are missing and installing them needs root: ${missing[*]}" >&2
        echo "install-deps.sh: install sudo (as root: apt-get install sudo, then add yourself to the group sudo), or run this as root" >&2
        exit 1
    fi
    as_root=(sudo)
fi

# Through env, so that sudo (which resets the environment) passes it on: no package may stop
# to ask a question on the terminal.
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
