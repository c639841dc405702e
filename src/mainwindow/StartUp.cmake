# Start-up: the splash window and the main window's load.
target_sources(hox_mainwindow PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/FrmSplash.h
    ${CMAKE_CURRENT_LIST_DIR}/FrmSplash.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StartUp.h
    ${CMAKE_CURRENT_LIST_DIR}/StartUp.cpp
)
target_link_libraries(hox_mainwindow PUBLIC hox_instance hox_msgbox)
