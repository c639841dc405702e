hoxley_test(test_PrevInstance CORE SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_PrevInstance.cpp
    LIBS hox_instance)
