# What every target of this tree gets for the project's own code, applied once all targets
# exist (include this file last), so that targets added later anywhere are covered too:
#
# - Warnings: every source file that lives in the source tree (not JUCE's modules, not code
#   generated into the build folder) compiles with -Wall -Wextra -Wshadow, and with -Werror when
#   ORBIFLUX_WARNINGS_AS_ERRORS is on (the test command's build). JUCE's module folder is a
#   system include folder for these targets, so warnings inside JUCE's headers stay out (the
#   DSP's targets have a system folder of their own with part of JUCE, engine/dsp/).
# - Isolation: every executable with code of ours, and JUCE's LV2 TTL helper, links
#   IsolatedDataHome.cpp, which roots the plug-in's folder tree in ORBIFLUX_TEST_DATA_HOME
#   instead of the user's data folder. The plug-in targets themselves (Orbiflux*) never do.
# - Headless build: JUCE's LV2 TTL helper also links HeadlessBuildStep.cpp, which takes the
#   display away from it, so the build never depends on a display.

option(ORBIFLUX_WARNINGS_AS_ERRORS "Fail the build on a warning in the project's own code" OFF)
set(ORBIFLUX_TEST_DATA_HOME "${PROJECT_BINARY_DIR}/test-data-home" CACHE PATH
    "Data folder (XDG_DATA_HOME) of every program this build runs on the plug-in: tests, validators, tools, the LV2 TTL step")

set(ORBIFLUX_OWN_WARNING_FLAGS "")
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    set(ORBIFLUX_OWN_WARNING_FLAGS -Wall -Wextra -Wshadow)
    if(ORBIFLUX_WARNINGS_AS_ERRORS)
        list(APPEND ORBIFLUX_OWN_WARNING_FLAGS -Werror)
    endif()
endif()

function(_orbiflux_targets_below dir out)
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        _orbiflux_targets_below("${sub}" more)
        list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The target's source files that are ours: in the source tree, outside the build folder.
function(_orbiflux_own_sources target out)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(own "")
    foreach(source IN LISTS sources)
        if(source MATCHES "\\$<" OR NOT source MATCHES "\\.(c|cc|cpp|cxx)$")
            continue()
        endif()
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
        cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${path}" NORMALIZE in_source_tree)
        cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${path}" NORMALIZE in_build_tree)
        if(in_source_tree AND NOT in_build_tree)
            list(APPEND own "${path}")
        endif()
    endforeach()
    set(${out} ${own} PARENT_SCOPE)
endfunction()

function(orbiflux_apply_own_code_rules)
    _orbiflux_targets_below("${PROJECT_SOURCE_DIR}" targets)
    set(isolation_source "${PROJECT_SOURCE_DIR}/cmake/IsolatedDataHome.cpp")

    # JUCE's own sources (they reach the targets through JUCE's module libraries) warn about
    # JUCE's code, not ours: its use of a deprecated curl call, and, with GCC 12, its listener
    # lists taken for dangling pointers.
    set(juce_quiet "")
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        set(juce_quiet -Wno-deprecated-declarations)
        file(GLOB juce_sources "${JUCE_MODULES_DIR}/*/*.cpp")
    endif()
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
        list(APPEND juce_quiet -Wno-dangling-pointer)
    endif()

    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
            continue()
        endif()

        _orbiflux_own_sources(${target} own)

        get_target_property(target_dir ${target} SOURCE_DIR)
        if(juce_quiet AND NOT target_dir IN_LIST quieted_dirs)
            set_property(SOURCE ${juce_sources} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS ${juce_quiet})
            list(APPEND quieted_dirs "${target_dir}")
        endif()

        if(own AND ORBIFLUX_OWN_WARNING_FLAGS)
            set_property(SOURCE ${own} TARGET_DIRECTORY ${target}
                         APPEND PROPERTY COMPILE_OPTIONS ${ORBIFLUX_OWN_WARNING_FLAGS})
        endif()
        # Targets that see only JUCE's modules under the sound (ORBIFLUX_JUCE_BASE_ONLY, see
        # engine/dsp/CMakeLists.txt) already have those as a system folder, and no other.
        get_target_property(juce_base_only ${target} ORBIFLUX_JUCE_BASE_ONLY)
        if(own AND NOT juce_base_only)
            target_include_directories(${target} SYSTEM PRIVATE "${JUCE_MODULES_DIR}")
        endif()

        if(type STREQUAL "EXECUTABLE" AND (own OR target STREQUAL "juce_lv2_helper")
           AND NOT target MATCHES "^Orbiflux")
            target_sources(${target} PRIVATE "${isolation_source}")
            set_property(SOURCE "${isolation_source}" TARGET_DIRECTORY ${target} APPEND PROPERTY
                         COMPILE_DEFINITIONS "ORBIFLUX_TEST_DATA_HOME_DEFAULT=\"${ORBIFLUX_TEST_DATA_HOME}\"")
        endif()

        if(target STREQUAL "juce_lv2_helper")
            target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/HeadlessBuildStep.cpp")
        endif()
    endforeach()
endfunction()

orbiflux_apply_own_code_rules()
