hoxley_test(test_busy_window GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_frmBusy.cpp
    LIBS hox_common_ui)
