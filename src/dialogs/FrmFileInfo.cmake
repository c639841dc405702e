# The file properties dialog: the selected entry, the archive and a picture or icon preview.
target_sources(hox_dialogs PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/FrmFileInfo.h
    ${CMAKE_CURRENT_LIST_DIR}/FrmFileInfo.cpp
)
