#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing, through apt-get (and sudo when not root).
#
#     scripts/install-deps.sh            what building and running the plug-in needs (run.sh)
#     scripts/install-deps.sh --tests    that, and the tools of the test command (test.sh)
#
# It brings apt's package lists up to date (apt-get update) before it installs anything, and
# keeps apt's own output in a log that it shows only when apt fails.
set -euo pipefail

# Building and running. juce-modules-source brings JUCE and the -dev packages it builds
# against (GTK, WebKit, curl, ALSA, X11, FreeType...); the JACK headers give the Standalone
# its JACK device type (libjack itself is loaded only when present); the two font packages
# are embedded into the plug-in by the build.
packages=(
    build-essential cmake ninja-build pkg-config
    juce-modules-source
    zlib1g-dev libcurl4-gnutls-dev libjack-jackd2-dev
    fonts-roboto-unhinted fonts-font-awesome
)

# Testing: GoogleTest and Google Benchmark, lilv for our LV2 host, clang-14 with its
# sanitizer and fuzzer runtimes, Xvfb and a window manager for tests that need a window (and
# Xlib for the probe that checks scripts/with-display.sh), xdotool to drive the Standalone
# there, ccache.
test_packages=(
    ccache
    libgtest-dev libbenchmark-dev
    liblilv-dev lilv-utils
    clang libclang-rt-14-dev
    xvfb xauth openbox libx11-dev xdotool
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

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo > /dev/null; then
        echo "install-deps.sh: these packages are missing and installing them needs root: ${missing[*]}" >&2
        echo "install-deps.sh: install sudo (as root: apt-get install sudo, then add yourself to the group sudo), or run this as root" >&2
        exit 1
    fi
    as_root=(sudo)
    # Asks for the password now, on the terminal, before apt's output goes to the log; not
    # at all where sudo needs none (sudo -v would prompt even then, and fail without a terminal).
    sudo -n true 2> /dev/null || sudo -v
fi

installed_count() {
    dpkg-query -W -f='${Status}\n' 2> /dev/null | grep -c "install ok installed"
}

# apt-get and dpkg write some lines per package (hundreds on a bare machine) and a progress
# meter; they go to a log that is shown only when something fails.
log="$(mktemp "${TMPDIR:-/tmp}/orbiflux-apt.XXXXXX")"
before="$(installed_count)"
echo "Installing Debian packages: ${missing[*]}, and what they need (a few minutes on a bare machine; log: $log)"

# Through env, so that sudo (which resets the environment) passes it on: no package may stop
# to ask a question on the terminal. The package lists are brought up to date first.
if ! { "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq \
       && "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
              -o Dpkg::Use-Pty=0 "${missing[@]}"; } > "$log" 2>&1; then
    echo "install-deps.sh: apt-get failed; the end of its log ($log):" >&2
    tail -n 30 "$log" >&2
    exit 1
fi

echo "Installed $(( $(installed_count) - before )) Debian packages."
rm -f "$log"
