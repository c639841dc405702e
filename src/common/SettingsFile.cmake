# The Settings.ini module shared by the start-up reader, the dialogs and the tips.
target_sources(hox_settings PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/SettingsFile.h
    ${CMAKE_CURRENT_LIST_DIR}/SettingsFile.cpp
)
target_link_libraries(hox_settings PUBLIC hox_profile)
