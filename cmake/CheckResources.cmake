# Fails when a Windows program holds any resource besides the main dialog
# template (type 5, dialog 101, English US): a toolchain can slip in a
# manifest or version record of its own.
#
# In a CMakeLists, after the target:
#   include(${PROJECT_SOURCE_DIR}/cmake/CheckResources.cmake)
#   cartpatch_check_only_dialog_resource(<target>)
# Standalone:
#   cmake -DPROGRAM=<file.exe> -DOBJDUMP=<objdump> -P cmake/CheckResources.cmake

if(CMAKE_SCRIPT_MODE_FILE)
    cmake_minimum_required(VERSION 3.20)
    if(NOT PROGRAM OR NOT OBJDUMP)
        message(FATAL_ERROR "usage: cmake -DPROGRAM=<file.exe> -DOBJDUMP=<objdump> -P ${CMAKE_SCRIPT_MODE_FILE}")
    endif()
    execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM}
        OUTPUT_VARIABLE dump RESULT_VARIABLE status ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed: ${errors}")
    endif()
    # The resource directory lists one entry per level: type, name, language.
    string(REGEX MATCHALL "Entry: [^,\r\n]+" entries "${dump}")
    set(expected "Entry: ID: 0x000005;Entry: ID: 0x000065;Entry: ID: 0x000409")
    if(NOT entries STREQUAL expected)
        message(FATAL_ERROR "${PROGRAM}: the dialog template must be the only resource; found: ${entries}")
    endif()
    return()
endif()

function(cartpatch_check_only_dialog_resource target)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DOBJDUMP=${CMAKE_OBJDUMP}
                -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
        COMMENT "Checking that the dialog template is ${target}'s only resource"
        VERBATIM)
endfunction()
