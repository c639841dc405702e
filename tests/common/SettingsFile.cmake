hoxley_test(test_settings_file CORE SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_SettingsFile.cpp
    LIBS hox_settings)
