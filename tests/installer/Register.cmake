# The registration fixtures: components that register at once, in 2 s or never, one without the
# entry point and one without a version block.
function(hox_register_fixture name)
    cmake_parse_arguments(F "ENTRY" "SECONDS;VERINFO" "" ${ARGN})
    add_library(${name} MODULE RegisterFixture.c)
    set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".dll"
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/register)
    target_compile_definitions(${name} PRIVATE FIXTURE_NAME="${name}")
    if(F_ENTRY)
        target_compile_definitions(${name} PRIVATE FIXTURE_ENTRY FIXTURE_SECONDS=${F_SECONDS})
    endif()
    if(F_VERINFO)
        target_compile_definitions(${name} PRIVATE "FIXTURE_VERINFO=\"${F_VERINFO}\"")
    endif()
endfunction()
hox_register_fixture(register_ok ENTRY SECONDS 0
    VERINFO "CompanyName\\0Fixture Makers Ltd.   \\0ProductVersion\\0\\0v1.0.0")
hox_register_fixture(register_slow ENTRY SECONDS 2
    VERINFO "CompanyName\\0Slow Works Company   \\0ProductVersion\\0\\0v2.0")
hox_register_fixture(register_hang ENTRY SECONDS 600
    VERINFO "CompanyName\\0Hanging Components   \\0ProductVersion\\0\\0v3.0")
hox_register_fixture(register_noentry
    VERINFO "CompanyName\\0Entry Less Inc.      \\0ProductVersion\\0\\0v4.0")
hox_register_fixture(register_noversion ENTRY SECONDS 0)

hoxley_test(test_register GUI SOURCES test_Register.cpp LIBS hox_installer hox_test_gui)
add_dependencies(test_register register_ok register_slow register_hang register_noentry
    register_noversion)
