# The archive converter's readers of old archives and writers of current ones.
target_sources(hox_archive PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ModConvertArch.h
    ${CMAKE_CURRENT_LIST_DIR}/ModConvertArch.cpp)
