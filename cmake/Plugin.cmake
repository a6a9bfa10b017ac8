# The plug-in in three layers:
#   orbiflux_dsp   - a static library with the sound alone (engine/dsp/, its own CMakeLists.txt),
#                    on orbiflux_juce_base: JUCE's core, audio and DSP modules, compiled there;
#   orbiflux_core  - a static library with the rest of the plug-in's own code;
#   Orbiflux       - JUCE's plug-in target: the rest of JUCE and the format wrappers
#                    (VST3, LV2, Standalone, and AAX when an SDK is given), no code of ours.
# Tests, benchmarks and tools link orbiflux_core (which brings orbiflux_dsp); the DSP tests
# link orbiflux_dsp alone.

set(ORBIFLUX_FORMATS VST3 LV2 Standalone)
set(ORBIFLUX_SUPPORT_EMAIL "support@zelvora.com")
if(ORBIFLUX_AAX_SDK_PATH)
    juce_set_aax_sdk_path("${ORBIFLUX_AAX_SDK_PATH}")
    list(APPEND ORBIFLUX_FORMATS AAX)
endif()

juce_add_plugin(Orbiflux
    PRODUCT_NAME "Orbiflux"
    PLUGIN_NAME "Orbiflux"
    DESCRIPTION "Orbiflux"
    VERSION "${PROJECT_VERSION}"
    COMPANY_NAME "Zelvora"
    COMPANY_WEBSITE "https://www.zelvora.com"
    COMPANY_EMAIL "${ORBIFLUX_SUPPORT_EMAIL}"
    BUNDLE_ID "com.zelvora.orbiflux"
    PLUGIN_MANUFACTURER_CODE ZlVr
    PLUGIN_CODE Vizo
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    DISABLE_AAX_BYPASS FALSE
    DISABLE_AAX_MULTI_MONO FALSE
    AAX_IDENTIFIER "com.zelvora.orbiflux.effect"
    AAX_CATEGORY ePlugInCategory_Modulation ePlugInCategory_Effect
    VST3_CATEGORIES Fx Modulation
    LV2URI "https://www.zelvora.com/plugins/orbiflux"
    NEEDS_CURL TRUE
    NEEDS_WEB_BROWSER FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    FORMATS ${ORBIFLUX_FORMATS})

# JUCE's configuration, in two parts. Each flag is read by JUCE's headers or sources, and
# every file that sees what a flag changes must be compiled with the same value:
# - the flags read by the modules under the sound (juce_core, juce_audio_basics,
#   juce_audio_formats, juce_dsp) are set on orbiflux_juce_base (engine/dsp/), which compiles
#   those modules, and reach every target of the build from there, the plug-in included;
# - the flags read only by the modules above them (events, GUI, plug-in client) are set here,
#   on the plug-in target, which compiles those modules, and public for what links it. The DSP
#   library and its tests do not see these modules at all, so they need none of them.
set(ORBIFLUX_JUCE_BASE_DEFINITIONS
    JUCE_USE_CURL=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0)

# JUCE_JACK (read by juce_audio_devices): the Standalone offers JACK beside ALSA. JUCE loads
# libjack when it looks for devices, so nothing links it; building needs only its headers
# (libjack-jackd2-dev).
set(ORBIFLUX_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_JACK=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0)

target_compile_definitions(Orbiflux PUBLIC ${ORBIFLUX_JUCE_DEFINITIONS})

# Debian's JUCE reads JucePlugin_LV2URI before its generated JuceLV2Defines.h and falls back
# to the bare plug-in name, a relative URI that hosts resolve against the bundle's path: the
# plug-in then gets a different identity per install folder and lilv cannot instantiate it
# at all (the descriptor's URI no longer matches). Give the wrapper the real URI up front.
get_target_property(ORBIFLUX_LV2URI Orbiflux JUCE_LV2URI)
target_compile_definitions(Orbiflux PUBLIC "JucePlugin_LV2URI=\"${ORBIFLUX_LV2URI}\"")

# The sound alone (engine/dsp/): the circuits and the effect object that runs them, on JUCE's
# core, audio and DSP modules (orbiflux_juce_base), which are compiled there.
add_subdirectory("${PROJECT_SOURCE_DIR}/engine/dsp" "${PROJECT_BINARY_DIR}/engine/dsp")

# The plug-in target gets the sources of those JUCE modules again from JUCE's upper modules,
# which depend on them. For the targets of the top folder, where juce_add_plugin made the
# plug-in target (the only one there that compiles JUCE), they are only headers: each JUCE
# module is compiled once, and a program holds one copy of it.
get_target_property(ORBIFLUX_JUCE_BASE_SOURCES orbiflux_juce_base ORBIFLUX_JUCE_SOURCES)
set_source_files_properties(${ORBIFLUX_JUCE_BASE_SOURCES} PROPERTIES HEADER_FILE_ONLY TRUE)

file(GLOB ORBIFLUX_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/engine/*.cpp"
    "${PROJECT_SOURCE_DIR}/settings/*.cpp"
    "${PROJECT_SOURCE_DIR}/news/*.cpp"
    "${PROJECT_SOURCE_DIR}/editor/*.cpp"
    "${PROJECT_SOURCE_DIR}/editor/widgets/*.cpp"
    "${PROJECT_SOURCE_DIR}/plugin/*.cpp")

add_library(orbiflux_core STATIC ${ORBIFLUX_SOURCES})
target_link_libraries(orbiflux_core PUBLIC orbiflux_dsp)

# Embedded pictures and fonts (resources/); their header is OrbifluxBinaryData.h.
add_subdirectory("${PROJECT_SOURCE_DIR}/resources" "${PROJECT_BINARY_DIR}/resources")
target_link_libraries(orbiflux_core PUBLIC orbiflux_resources)

# The rest of our code sees JUCE exactly as the plug-in target compiles it (module headers,
# plug-in identity macros, configuration), without compiling JUCE a second time.
target_include_directories(orbiflux_core
    PUBLIC "${PROJECT_SOURCE_DIR}"
    PRIVATE $<TARGET_PROPERTY:Orbiflux,INCLUDE_DIRECTORIES>)
target_compile_definitions(orbiflux_core PRIVATE $<TARGET_PROPERTY:Orbiflux,COMPILE_DEFINITIONS>)
target_compile_options(orbiflux_core PRIVATE $<TARGET_PROPERTY:Orbiflux,COMPILE_OPTIONS>)
target_compile_features(orbiflux_core PUBLIC cxx_std_17)

# The version (OrbifluxVersion.h, for every target that links the core) and the build
# identifier of the about box.
include("${PROJECT_SOURCE_DIR}/cmake/BuildInfo.cmake")
target_include_directories(orbiflux_core PRIVATE "${ORBIFLUX_GENERATED_DIR}")
target_link_libraries(orbiflux_core PUBLIC orbiflux_version)

# The two libraries need each other at link time (JUCE calls createPluginFilter, our code
# calls JUCE); CMake repeats a cycle of static libraries on the link line. JUCE's DSP module
# comes with orbiflux_core, from orbiflux_juce_base.
target_link_libraries(Orbiflux
    PRIVATE
        orbiflux_core
        juce::juce_audio_utils
        PkgConfig::ORBIFLUX_ZLIB
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)
target_link_libraries(orbiflux_core INTERFACE Orbiflux)

# JUCE's LV2 wrapper declares every effect as a plain lv2:Plugin; add the modulator class. It
# also writes the maker's address as a bare IRI, which hosts resolve to a file in the bundle;
# make it a mailto: address.
add_custom_command(TARGET Orbiflux_LV2 POST_BUILD
    COMMAND sed -i -e "s/a lv2:Plugin ;/a lv2:Plugin , lv2:ModulatorPlugin ;/"
            -e "s/foaf:mbox <${ORBIFLUX_SUPPORT_EMAIL}>/foaf:mbox <mailto:${ORBIFLUX_SUPPORT_EMAIL}>/"
            "$<TARGET_FILE_DIR:Orbiflux_LV2>/dsp.ttl"
    VERBATIM)

# Consumers (tests, benchmarks, tools) compile against the same JUCE headers and settings.
add_library(orbiflux_juce_headers INTERFACE)
target_include_directories(orbiflux_juce_headers INTERFACE $<TARGET_PROPERTY:Orbiflux,INCLUDE_DIRECTORIES>)
target_compile_definitions(orbiflux_juce_headers INTERFACE $<TARGET_PROPERTY:Orbiflux,COMPILE_DEFINITIONS>)
