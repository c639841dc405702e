# The main window's side of the folder dialog, used by the add and extract commands.
target_sources(hox_mainwindow PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/FrmMainFolderHost.h
    ${CMAKE_CURRENT_LIST_DIR}/FrmMainFolderHost.cpp)
