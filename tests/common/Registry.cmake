hoxley_test(test_registry_readers CORE SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Registry.cpp
    LIBS hox_common_core)
