# The archive converter's windows.
target_sources(hox_archive_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/FrmConvert.h
    ${CMAKE_CURRENT_LIST_DIR}/FrmConvert.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FrmConvertLoader.h
    ${CMAKE_CURRENT_LIST_DIR}/FrmConvertLoader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FrmConvertTo.h
    ${CMAKE_CURRENT_LIST_DIR}/FrmConvertTo.cpp)
target_link_libraries(hox_archive_ui PUBLIC hox_commondialog)
