hoxley_test(test_Drop GUI SOURCES test_Drop.cpp LIBS hox_mainwindow)
target_include_directories(test_Drop PRIVATE
    ${CMAKE_SOURCE_DIR}/tests/platform ${CMAKE_SOURCE_DIR}/tests/archive)
