hoxley_test(test_OpenCommands GUI SOURCES test_OpenCommands.cpp LIBS hox_mainwindow)
target_include_directories(test_OpenCommands PRIVATE
    ${CMAKE_SOURCE_DIR}/tests/platform ${CMAKE_SOURCE_DIR}/tests/archive)
# The two-window quick view runs view_child (the main window's Quick view) twice side by side.
add_executable(view_child view_child.cpp)
target_link_libraries(view_child PRIVATE hox_mainwindow)
set_target_properties(view_child PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_dependencies(test_OpenCommands view_child)
