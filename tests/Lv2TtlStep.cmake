# The build's LV2 step as it runs on a display: JUCE's TTL helper on a copy of the built
# plug-in, here under whatever display the caller gives (CTest: a bare X server, no window
# manager). It must end well, write the three TTL files and say nothing of X.
#
#   cmake -DHELPER=<juce_lv2_helper> -DLIBRARY=<libOrbiflux.so> -DWORK=<folder> -P Lv2TtlStep.cmake
foreach(var HELPER LIBRARY WORK)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "Lv2TtlStep.cmake needs -D${var}=...")
    endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
get_filename_component(library_name "${LIBRARY}" NAME)
file(COPY "${LIBRARY}" DESTINATION "${WORK}")

execute_process(COMMAND "${HELPER}" "${WORK}/${library_name}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 120)

if(NOT result EQUAL 0)
    message(FATAL_ERROR "the TTL helper failed (${result}):\n${output}\n${errors}")
endif()

if("${output}${errors}" MATCHES "X Error|BadAtom")
    message(FATAL_ERROR "the TTL helper met X errors:\n${output}\n${errors}")
endif()

foreach(ttl manifest.ttl dsp.ttl ui.ttl)
    if(NOT EXISTS "${WORK}/${ttl}")
        message(FATAL_ERROR "the TTL helper wrote no ${ttl}")
    endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
message(STATUS "TTL helper: manifest.ttl, dsp.ttl and ui.ttl written")
