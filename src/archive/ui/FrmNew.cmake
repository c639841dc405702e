# The new-archive and compression-level dialogs.
target_sources(hox_archive_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/FrmNew.h
    ${CMAKE_CURRENT_LIST_DIR}/FrmNew.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FrmCompression.h
    ${CMAKE_CURRENT_LIST_DIR}/FrmCompression.cpp
)
target_link_libraries(hox_archive_ui PUBLIC hox_settings hox_ui)
