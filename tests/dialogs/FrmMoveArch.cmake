hoxley_test(test_FrmMoveArch GUI SOURCES test_FrmMoveArch.cpp LIBS hox_dialogs)
target_include_directories(test_FrmMoveArch PRIVATE ${CMAKE_SOURCE_DIR}/tests/archive)
