hoxley_test(test_frmdir GUI SOURCES test_FrmDir.cpp LIBS hox_dialogs)
target_include_directories(test_frmdir PRIVATE ${CMAKE_SOURCE_DIR}/tests/archive)
