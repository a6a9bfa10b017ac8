# The plug-in's version and build identifier.
#
# The version comes from project() in CMakeLists.txt and goes into OrbifluxVersion.h, which the
# target orbiflux_version hands to whatever links it. It has a header of its own: the build
# identifier below changes with every commit, the version only with a release.
#
# The build identifier, shown in the about box: "b" + the repository's commit count
# (at least four digits) + "." + the short commit hash, taken when CMake configures the build.
# Outside a git checkout (a source archive) the identifier is a fixed placeholder.

set(ORBIFLUX_BUILD_IDENTIFIER "b0000.0000000")

find_package(Git QUIET)
if(GIT_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" rev-list --count HEAD
                    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                    OUTPUT_VARIABLE ORBIFLUX_COMMIT_COUNT OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE ORBIFLUX_COUNT_RESULT ERROR_QUIET)
    execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --short=7 HEAD
                    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                    OUTPUT_VARIABLE ORBIFLUX_COMMIT_HASH OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE ORBIFLUX_HASH_RESULT ERROR_QUIET)

    if(ORBIFLUX_COUNT_RESULT EQUAL 0 AND ORBIFLUX_HASH_RESULT EQUAL 0
       AND ORBIFLUX_COMMIT_COUNT MATCHES "^[0-9]+$" AND ORBIFLUX_COMMIT_HASH MATCHES "^[0-9a-f]+$")
        string(LENGTH "${ORBIFLUX_COMMIT_COUNT}" ORBIFLUX_COUNT_DIGITS)
        while(ORBIFLUX_COUNT_DIGITS LESS 4)
            string(PREPEND ORBIFLUX_COMMIT_COUNT "0")
            math(EXPR ORBIFLUX_COUNT_DIGITS "${ORBIFLUX_COUNT_DIGITS} + 1")
        endwhile()
        set(ORBIFLUX_BUILD_IDENTIFIER "b${ORBIFLUX_COMMIT_COUNT}.${ORBIFLUX_COMMIT_HASH}")
    endif()
endif()

message(STATUS "Orbiflux build identifier: ${ORBIFLUX_BUILD_IDENTIFIER}")

set(ORBIFLUX_GENERATED_DIR "${PROJECT_BINARY_DIR}/generated")
configure_file("${PROJECT_SOURCE_DIR}/cmake/templates/OrbifluxBuildInfo.h.in"
               "${ORBIFLUX_GENERATED_DIR}/OrbifluxBuildInfo.h" @ONLY)

set(ORBIFLUX_VERSION_DIR "${PROJECT_BINARY_DIR}/generated/version")
configure_file("${PROJECT_SOURCE_DIR}/cmake/templates/OrbifluxVersion.h.in"
               "${ORBIFLUX_VERSION_DIR}/OrbifluxVersion.h" @ONLY)
add_library(orbiflux_version INTERFACE)
target_include_directories(orbiflux_version INTERFACE "${ORBIFLUX_VERSION_DIR}")
