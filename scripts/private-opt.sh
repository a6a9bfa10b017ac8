#!/usr/bin/env bash
# Runs a command behind a private, empty /opt.
#
# The plug-in keeps its folder tree in JUCE's common documents folder, which is /opt on Linux.
# Whatever hosts the built binaries (validators, fuzzers) runs through this script, so that a
# test run never creates, reads or changes anything in the machine's real /opt: the command
# gets its own mount namespace with a tmpfs over /opt, which vanishes with it.
#
#     scripts/private-opt.sh <command> [arguments...]
#
# Needs either root (or CAP_SYS_ADMIN) or unprivileged user namespaces. Without both it runs
# the command directly only when /opt is not writable (then nothing can touch it anyway);
# otherwise it refuses, unless ORBIFLUX_ALLOW_REAL_OPT=1.
set -euo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 <command> [arguments...]" >&2
    exit 2
fi

if [ "${ORBIFLUX_PRIVATE_OPT:-}" = "1" ]; then
    # Already inside a private /opt.
    exec "$@"
fi

mount_and_run='mount -t tmpfs -o mode=0755 orbiflux-private-opt /opt && exec "$@"'
probe='mount -t tmpfs orbiflux-private-opt /opt'

for ns in "--mount" "--user --map-root-user --mount"; do
    # shellcheck disable=SC2086
    if unshare $ns --propagation private sh -c "$probe" >/dev/null 2>&1; then
        export ORBIFLUX_PRIVATE_OPT=1
        # shellcheck disable=SC2086
        exec unshare $ns --propagation private sh -c "$mount_and_run" private-opt "$@"
    fi
done

if [ ! -w /opt ] || [ "${ORBIFLUX_ALLOW_REAL_OPT:-}" = "1" ]; then
    exec "$@"
fi

echo "private-opt.sh: no mount namespace available to hide /opt, and /opt is writable;" >&2
echo "not running '$1' (set ORBIFLUX_ALLOW_REAL_OPT=1 to run it against the real /opt)." >&2
exit 1
