hoxley_test(test_new_archive_dialogs GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_FrmNew.cpp
    LIBS hox_archive_ui)
