# The Kvl file layout and the directory walk every reader shares.
target_sources(hox_archive PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ArchiveWindow.h
    ${CMAKE_CURRENT_LIST_DIR}/KvlFormat.h
    ${CMAKE_CURRENT_LIST_DIR}/KvlFormat.cpp)
target_link_libraries(hox_archive PUBLIC hox_vb)
