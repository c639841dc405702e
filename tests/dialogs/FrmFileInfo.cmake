hoxley_test(test_FrmFileInfo GUI SOURCES test_FrmFileInfo.cpp LIBS hox_dialogs)
target_include_directories(test_FrmFileInfo PRIVATE ${CMAKE_SOURCE_DIR}/tests/archive)
