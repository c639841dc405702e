# Opening, validating and checking archives; the rows of the file list.
target_sources(hox_archive PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/KvlOpen.h
    ${CMAKE_CURRENT_LIST_DIR}/KvlOpen.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ListEntry.h
    ${CMAKE_CURRENT_LIST_DIR}/ListEntry.cpp)
target_link_libraries(hox_archive PUBLIC hox_vb hox_common_core)
