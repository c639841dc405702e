# The settings loader of the main window's load.
target_sources(hox_mainwindow PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/LoadSettings.h
    ${CMAKE_CURRENT_LIST_DIR}/LoadSettings.cpp
)
