# The program's own message box and ShowMessage.
target_sources(hox_common_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/frmMessageBox.h
    ${CMAKE_CURRENT_LIST_DIR}/frmMessageBox.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mdbMsgBox.h
    ${CMAKE_CURRENT_LIST_DIR}/mdbMsgBox.cpp
)
target_link_libraries(hox_common_ui PUBLIC hox_msgbox)
