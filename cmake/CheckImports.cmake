# Fails when a Windows program imports a DLL that is not part of the system
# itself, such as a compiler's run-time library.
#
# In a CMakeLists, after the target:
#   include(${PROJECT_SOURCE_DIR}/cmake/CheckImports.cmake)
#   cartpatch_check_imports(<target>)
# which adds a POST_BUILD step. Standalone:
#   cmake -DPROGRAM=<file.exe> -DOBJDUMP=<objdump> -P cmake/CheckImports.cmake

set(CARTPATCH_SYSTEM_DLLS
    advapi32.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll
    oleaut32.dll shell32.dll shlwapi.dll user32.dll version.dll
)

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
    return()
endif()

function(cartpatch_check_imports target)
    if(NOT CMAKE_OBJDUMP)
        message(FATAL_ERROR "cartpatch_check_imports(${target}): CMAKE_OBJDUMP is not set")
    endif()
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DOBJDUMP=${CMAKE_OBJDUMP}
                -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
        COMMENT "Checking that ${target} imports only system DLLs"
        VERBATIM)
endfunction()
