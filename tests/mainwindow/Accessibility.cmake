hoxley_test(test_Accessibility GUI SOURCES test_Accessibility.cpp
    LIBS hox_mainwindow hox_installer hox_wayfinder)
target_include_directories(test_Accessibility PRIVATE ${CMAKE_SOURCE_DIR}/tests/archive
    ${CMAKE_SOURCE_DIR}/tests/platform)
