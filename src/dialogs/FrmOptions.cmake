# The options dialog: the file list's look, extraction and the tips at start-up.
target_sources(hox_dialogs PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/FrmOptions.h
    ${CMAKE_CURRENT_LIST_DIR}/FrmOptions.cpp
)
