# Gives a Windows program the version record that Explorer's Properties
# show: product name, the project's version and a line about the program.
#   cartpatch_add_version_resource(<target> "<description>")
function(cartpatch_add_version_resource target description)
    set(CARTPATCH_VERSION_PROGRAM ${target})
    set(CARTPATCH_VERSION_DESCRIPTION "${description}")
    # A version without a third number is x.y.0.
    set(CARTPATCH_VERSION_PATCH ${PROJECT_VERSION_PATCH})
    if(CARTPATCH_VERSION_PATCH STREQUAL "")
        set(CARTPATCH_VERSION_PATCH 0)
    endif()
    set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
    configure_file(${PROJECT_SOURCE_DIR}/res/version.rc.in ${resource} @ONLY)
    target_sources(${target} PRIVATE ${resource})
endfunction()
