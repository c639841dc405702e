# The folder dialog, its two batches and the error list.
target_sources(hox_dialogs PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/FrmDir.h
    ${CMAKE_CURRENT_LIST_DIR}/FrmDir.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FrmErrors.h
    ${CMAKE_CURRENT_LIST_DIR}/FrmErrors.cpp)
target_link_libraries(hox_dialogs PUBLIC hox_commondialog hox_fs hox_vb hox_archive)
