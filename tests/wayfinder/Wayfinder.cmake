hoxley_test(test_wayfinder GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Wayfinder.cpp
    LIBS hox_wayfinder)
