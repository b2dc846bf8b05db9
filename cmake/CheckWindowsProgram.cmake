# Checks a linked Windows program with objdump's listing of its headers:
# - it may import only DLLs that are part of the system itself, not a
#   compiler's run-time library;
# - with ONLY_DIALOG_RESOURCE, its one resource must be the main dialog
#   template (type 5, dialog 101, English US): a toolchain can slip in a
#   manifest or version record of its own.
# Either failure fails the build.
#
# In a CMakeLists, after the target:
#   include(${PROJECT_SOURCE_DIR}/cmake/CheckWindowsProgram.cmake)
#   cartpatch_check_windows_program(<target> [ONLY_DIALOG_RESOURCE])
# which adds a POST_BUILD step. Standalone:
#   cmake -DPROGRAM=<file.exe> -DOBJDUMP=<objdump> [-DONLY_DIALOG_RESOURCE=ON] -P cmake/CheckWindowsProgram.cmake

if(CMAKE_SCRIPT_MODE_FILE)
    cmake_minimum_required(VERSION 3.20)
endif()

set(CARTPATCH_SYSTEM_DLLS
    advapi32.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll
    oleaut32.dll shell32.dll shlwapi.dll user32.dll version.dll
)
# The resource directory lists one entry per level: type, name, language.
set(CARTPATCH_DIALOG_ONLY_RESOURCES "Entry: ID: 0x000005;Entry: ID: 0x000065;Entry: ID: 0x000409")

function(cartpatch_fail_on_foreign_imports dump)
    string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${dump}")
    if(NOT lines)
        message(FATAL_ERROR "${PROGRAM}: no imported DLLs found in the objdump listing")
    endif()
    set(foreign "")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^DLL Name: *" "" dll "${line}")
        string(STRIP "${dll}" dll)
        string(TOLOWER "${dll}" lower)
        if(NOT lower IN_LIST CARTPATCH_SYSTEM_DLLS)
            list(APPEND foreign "${dll}")
        endif()
    endforeach()
    if(foreign)
        message(FATAL_ERROR "${PROGRAM} needs DLLs that are not part of the system: ${foreign}")
    endif()
endfunction()

function(cartpatch_fail_on_other_resources dump)
    string(REGEX MATCHALL "Entry: [^,\r\n]+" entries "${dump}")
    if(NOT entries STREQUAL CARTPATCH_DIALOG_ONLY_RESOURCES)
        message(FATAL_ERROR "${PROGRAM}: the dialog template must be the only resource; found: ${entries}")
    endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
    if(NOT PROGRAM OR NOT OBJDUMP)
        message(FATAL_ERROR "usage: cmake -DPROGRAM=<file.exe> -DOBJDUMP=<objdump> "
                            "[-DONLY_DIALOG_RESOURCE=ON] -P ${CMAKE_SCRIPT_MODE_FILE}")
    endif()
    execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM}
        OUTPUT_VARIABLE dump RESULT_VARIABLE status ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed: ${errors}")
    endif()
    cartpatch_fail_on_foreign_imports("${dump}")
    if(ONLY_DIALOG_RESOURCE)
        cartpatch_fail_on_other_resources("${dump}")
    endif()
    return()
endif()

function(cartpatch_check_windows_program target)
    cmake_parse_arguments(PARSE_ARGV 1 CHECK "ONLY_DIALOG_RESOURCE" "" "")
    if(NOT CMAKE_OBJDUMP)
        # A toolchain without objdump (Visual Studio) builds without the check.
        message(STATUS "No objdump: ${target}'s imports and resources are not checked")
        return()
    endif()
    set(what "imports only system DLLs")
    if(CHECK_ONLY_DIALOG_RESOURCE)
        set(what "${what} and holds only its dialog template")
    endif()
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DOBJDUMP=${CMAKE_OBJDUMP}
                -DONLY_DIALOG_RESOURCE=${CHECK_ONLY_DIALOG_RESOURCE}
                -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
        COMMENT "Checking that ${target} ${what}"
        VERBATIM)
endfunction()
