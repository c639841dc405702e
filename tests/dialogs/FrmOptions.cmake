hoxley_test(test_FrmOptions GUI SOURCES test_FrmOptions.cpp LIBS hox_dialogs)
target_include_directories(test_FrmOptions PRIVATE ${CMAKE_SOURCE_DIR}/tests/archive)
