# Sourced by the scripts that build: keeps what a build writes inside its build folder.
#
#     orbiflux_build_env <build folder>

orbiflux_build_env() {
    export CCACHE_BASEDIR="$root"
    # ccache would keep its cache in the home folder; an own choice (CCACHE_DIR) stays.
    export CCACHE_DIR="${CCACHE_DIR:-$1/ccache}"
}
