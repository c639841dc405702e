# The setup writer, and its kill sweep: the test runs setup_writer_child under strace beside it.
add_executable(setup_writer_child setup_writer_child.cpp)
target_link_libraries(setup_writer_child PRIVATE hox_setup_payload)
set_target_properties(setup_writer_child PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
hoxley_test(test_setup_payload CORE SOURCES test_SetupPayload.cpp LIBS hox_setup_payload)
add_dependencies(test_setup_payload setup_writer_child)
