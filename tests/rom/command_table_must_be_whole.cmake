# The table of commands in rom/image_commands.cpp with one row taken out, or
# one command's name missing, must not build: the program would otherwise
# crash on the first command word it looked up. The table as it stands must.
#   cmake -DCOMPILER=... -DSOURCE=rom/image_commands.cpp -DINCLUDE=rom -DWORK=folder -P this file
file(READ ${SOURCE} table)

function(expect_build name text should_build)
    set(source ${WORK}/${name}.cpp)
    file(WRITE ${source} "${text}")
    execute_process(COMMAND ${COMPILER} -std=c++17 -fsyntax-only -I${INCLUDE} ${source}
                    RESULT_VARIABLE result ERROR_VARIABLE errors)
    if(should_build AND NOT result EQUAL 0)
        message(FATAL_ERROR "${name} does not build:\n${errors}")
    elseif(NOT should_build AND result EQUAL 0)
        message(FATAL_ERROR "${name} builds, and should not")
    endif()
endfunction()

file(MAKE_DIRECTORY ${WORK})
expect_build(whole_table "${table}" TRUE)

# Without the trim-ffs row: from its opening brace to the next row's.
string(FIND "${table}" "    {COMMAND_TRIM_FFS," row_start)
string(FIND "${table}" "    {COMMAND_MULTIROM_PATCH," next_row)
if(row_start EQUAL -1 OR next_row EQUAL -1)
    message(FATAL_ERROR "the rows of the table are not where this check looks for them")
endif()
string(SUBSTRING "${table}" 0 ${row_start} before)
string(SUBSTRING "${table}" ${next_row} -1 after)
expect_build(row_missing "${before}${after}" FALSE)

# A row with its command-line name left out.
string(REPLACE "{\"trim-ffs\"," "{nullptr," nameless "${table}")
if(nameless STREQUAL table)
    message(FATAL_ERROR "the trim-ffs row's name is not where this check looks for it")
endif()
expect_build(name_missing "${nameless}" FALSE)
