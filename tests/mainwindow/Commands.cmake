hoxley_test(test_commands GUI SOURCES test_Commands.cpp LIBS hox_mainwindow)
target_include_directories(test_commands PRIVATE
    ${CMAKE_SOURCE_DIR}/tests/platform ${CMAKE_SOURCE_DIR}/tests/archive)
