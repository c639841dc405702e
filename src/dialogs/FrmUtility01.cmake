# The coding utility: complements the character codes of a text.
target_sources(hox_dialogs PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/FrmUtility01.h
    ${CMAKE_CURRENT_LIST_DIR}/FrmUtility01.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ModalQuietly.h)
target_link_libraries(hox_dialogs PUBLIC hox_msgbox hox_vb)
