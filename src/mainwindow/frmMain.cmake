# The main window frmMain, its file list and its pictures. The command files hold the command
# handlers, one file per group (see frmMain.h).
target_sources(hox_mainwindow PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/frmMain.h
    ${CMAKE_CURRENT_LIST_DIR}/frmMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileListModel.h
    ${CMAKE_CURRENT_LIST_DIR}/FileListModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ListRecordStore.h
    ${CMAKE_CURRENT_LIST_DIR}/ListRecordStore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileListView.h
    ${CMAKE_CURRENT_LIST_DIR}/FileListView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FilePictures.h
    ${CMAKE_CURRENT_LIST_DIR}/FilePictures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ToolImage.h
    ${CMAKE_CURRENT_LIST_DIR}/ToolImage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frmMainArchiveCommands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frmMainExtractCommands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frmMainEntryCommands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frmMainOpenCommands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frmMainDrop.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frmMainBusy.cpp
)
target_link_libraries(hox_mainwindow PUBLIC hox_vb hox_ui hox_commondialog)
