# RC4 entry cipher and the ArchiveKey setting.
target_sources(hox_archive PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/modEncrypt.h
    ${CMAKE_CURRENT_LIST_DIR}/modEncrypt.cpp)
target_link_libraries(hox_archive PUBLIC hox_vb)
