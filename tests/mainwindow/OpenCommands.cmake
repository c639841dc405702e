hoxley_test(test_OpenCommands GUI SOURCES test_OpenCommands.cpp LIBS hox_mainwindow)
target_include_directories(test_OpenCommands PRIVATE
    ${CMAKE_SOURCE_DIR}/tests/platform ${CMAKE_SOURCE_DIR}/tests/archive)
