hoxley_test(test_system_msgbox GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_SystemMsgBox.cpp
    LIBS hox_msgbox)
