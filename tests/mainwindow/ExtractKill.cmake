# The extraction kill test runs extract_child (the main window's extract commands) under strace
# and kills it at a system call.
add_executable(extract_child extract_child.cpp)
target_link_libraries(extract_child PRIVATE hox_mainwindow)
target_include_directories(extract_child PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
set_target_properties(extract_child PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
hoxley_test(test_ExtractKill CORE SOURCES test_ExtractKill.cpp LIBS hox_archive)
target_include_directories(test_ExtractKill PRIVATE ${CMAKE_SOURCE_DIR}/tests/archive)
add_dependencies(test_ExtractKill extract_child)
