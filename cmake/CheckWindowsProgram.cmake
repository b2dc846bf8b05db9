# Checks a linked Windows program with objdump's listing of its headers:
# - it may import only DLLs that are part of the system itself, not a
#   compiler's run-time library;
# - with RESOURCES, it must hold exactly the named resources, plus any named
#   under OPTIONAL: a toolchain can slip in a manifest or version record of
#   its own;
# - with MAX_BYTES, the file may be at most that large; only in the stripped
#   configurations (Release, MinSizeRel), as symbols are half a program.
# Any failure fails the build.
#
# In a CMakeLists, after the target:
#   include(${PROJECT_SOURCE_DIR}/cmake/CheckWindowsProgram.cmake)
#   cartpatch_check_windows_program(<target> [RESOURCES <name>...] [OPTIONAL <name>...]
#                                   [MAX_BYTES <size>])
# which adds a POST_BUILD step. The names are those of the CARTPATCH_RESOURCE_
# variables below (DIALOG, VERSION, MANIFEST). Standalone:
#   cmake -DPROGRAM=<file.exe> -DOBJDUMP=<objdump> [-DRESOURCES=<name>,...] [-DOPTIONAL=<name>,...]
#         [-DMAX_BYTES=<size>] -P cmake/CheckWindowsProgram.cmake

if(CMAKE_SCRIPT_MODE_FILE)
    cmake_minimum_required(VERSION 3.20)
endif()

set(CARTPATCH_SYSTEM_DLLS
    advapi32.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll
    oleaut32.dll shell32.dll shlwapi.dll user32.dll version.dll
)
# Each resource as the resource directory lists it: type/name/language, all
# English US.
set(CARTPATCH_RESOURCE_DIALOG "0x000005/0x000065/0x000409")
set(CARTPATCH_RESOURCE_VERSION "0x000010/0x000001/0x000409")
set(CARTPATCH_RESOURCE_MANIFEST "0x000018/0x000001/0x000409")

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

# The resources in the listing as type/name/language paths. The listing puts
# one entry per line, indented two more columns for each level down.
function(cartpatch_listed_resources dump out)
    string(REGEX MATCHALL "\n[0-9a-f]+ +Entry: [^,\r\n]+" lines "${dump}")
    set(path "")
    set(found "")
    foreach(line IN LISTS lines)
        string(REGEX MATCH "^\n[0-9a-f]+( +)Entry: (ID: )?([^,]+)" _ "${line}")
        string(LENGTH "${CMAKE_MATCH_1}" indent)
        math(EXPR level "(${indent} - 3) / 2")
        list(SUBLIST path 0 ${level} path)
        list(APPEND path "${CMAKE_MATCH_3}")
        if(level EQUAL 2)
            list(JOIN path "/" resource)
            list(APPEND found "${resource}")
        endif()
    endforeach()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

function(cartpatch_fail_on_other_resources dump)
    cartpatch_listed_resources("${dump}" found)
    set(missing "")
    set(allowed "")
    foreach(name IN LISTS RESOURCES)
        list(APPEND allowed "${CARTPATCH_RESOURCE_${name}}")
        if(NOT CARTPATCH_RESOURCE_${name} IN_LIST found)
            list(APPEND missing "${name}")
        endif()
    endforeach()
    foreach(name IN LISTS OPTIONAL)
        list(APPEND allowed "${CARTPATCH_RESOURCE_${name}}")
    endforeach()
    set(foreign "")
    foreach(resource IN LISTS found)
        if(NOT resource IN_LIST allowed)
            list(APPEND foreign "${resource}")
        endif()
    endforeach()
    if(missing OR foreign)
        # Indented lines keep their breaks: one problem a line.
        list(JOIN missing " " missing)
        list(JOIN foreign " " foreign)
        message(FATAL_ERROR "${PROGRAM} must hold exactly ${RESOURCES} (and may hold ${OPTIONAL})\n"
                            "  missing: ${missing}\n  not allowed: ${foreign}")
    endif()
endfunction()

function(cartpatch_fail_when_larger_than max_bytes)
    file(SIZE "${PROGRAM}" size)
    if(size GREATER max_bytes)
        message(FATAL_ERROR "${PROGRAM} is ${size} bytes, more than its limit of ${max_bytes}")
    endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
    if(NOT PROGRAM OR NOT OBJDUMP)
        message(FATAL_ERROR "usage: cmake -DPROGRAM=<file.exe> -DOBJDUMP=<objdump> "
                            "[-DRESOURCES=<name>,...] [-DOPTIONAL=<name>,...] [-DMAX_BYTES=<size>] "
                            "-P ${CMAKE_SCRIPT_MODE_FILE}")
    endif()
    execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM}
        OUTPUT_VARIABLE dump RESULT_VARIABLE status ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed: ${errors}")
    endif()
    cartpatch_fail_on_foreign_imports("${dump}")
    if(RESOURCES)
        string(REPLACE "," ";" RESOURCES "${RESOURCES}")
        string(REPLACE "," ";" OPTIONAL "${OPTIONAL}")
        cartpatch_fail_on_other_resources("${dump}")
    endif()
    if(MAX_BYTES)
        cartpatch_fail_when_larger_than(${MAX_BYTES})
    endif()
    return()
endif()

function(cartpatch_check_windows_program target)
    cmake_parse_arguments(PARSE_ARGV 1 CHECK "" "MAX_BYTES" "RESOURCES;OPTIONAL")
    if(NOT CMAKE_OBJDUMP)
        # A toolchain without objdump (Visual Studio) builds without the check.
        message(STATUS "No objdump: ${target}'s imports and resources are not checked")
        return()
    endif()
    foreach(name IN LISTS CHECK_RESOURCES CHECK_OPTIONAL)
        if(NOT DEFINED CARTPATCH_RESOURCE_${name})
            message(FATAL_ERROR "cartpatch_check_windows_program: no resource called ${name}")
        endif()
    endforeach()
    set(what "imports only system DLLs")
    if(CHECK_RESOURCES)
        set(what "${what} and holds only its resources")
    endif()
    set(stripped "$<CONFIG:Release,MinSizeRel>")
    if(CHECK_MAX_BYTES)
        set(what "${what}, stripped at most ${CHECK_MAX_BYTES} bytes")
    endif()
    # Lists travel as commas: a semicolon would split the argument.
    string(REPLACE ";" "," resources "${CHECK_RESOURCES}")
    string(REPLACE ";" "," optional "${CHECK_OPTIONAL}")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DOBJDUMP=${CMAKE_OBJDUMP}
                -DRESOURCES=${resources} -DOPTIONAL=${optional} -DMAX_BYTES=$<${stripped}:${CHECK_MAX_BYTES}>
                -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
        COMMENT "Checking that ${target} ${what}"
        VERBATIM)
endfunction()
