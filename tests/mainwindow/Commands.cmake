hoxley_test(test_commands GUI SOURCES test_Commands.cpp LIBS hox_mainwindow)
target_include_directories(test_commands PRIVATE
    ${CMAKE_SOURCE_DIR}/tests/platform ${CMAKE_SOURCE_DIR}/tests/archive)
# This window's commands beside another window's add (kvl_add_child) on one archive.
hoxley_test(test_TwoWindows GUI SOURCES test_TwoWindows.cpp LIBS hox_mainwindow)
target_include_directories(test_TwoWindows PRIVATE
    ${CMAKE_SOURCE_DIR}/tests/platform ${CMAKE_SOURCE_DIR}/tests/archive)
add_dependencies(test_TwoWindows kvl_add_child)
