hoxley_test(test_registry CORE SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_WinRegistry.cpp
    LIBS hox_registry)
hoxley_test(test_profile CORE SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_PrivateProfile.cpp
    LIBS hox_profile)
