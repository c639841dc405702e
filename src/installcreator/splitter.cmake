# The file splitter window over the control FileSplitter.FileSplit (FILESPLITTER.OCX, loaded
# from the program folder), and the File menu's road to it.
target_sources(hox_installcreator PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/FileSplit.h
    ${CMAKE_CURRENT_LIST_DIR}/FileSplit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/splitter.h
    ${CMAKE_CURRENT_LIST_DIR}/splitter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SplitterLauncher.h
    ${CMAKE_CURRENT_LIST_DIR}/SplitterLauncher.cpp)
target_link_libraries(hox_installcreator PUBLIC hox_zip hox_msgbox hox_commondialog hox_vb)
add_dependencies(hox_installcreator FileSplitter_ocx)
