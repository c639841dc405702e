# Creating archives and adding entries: the writer, its journal, the archive lock and the
# shared copy loop.
target_sources(hox_archive PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/KvlCopy.h
    ${CMAKE_CURRENT_LIST_DIR}/KvlCopy.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KvlJournal.h
    ${CMAKE_CURRENT_LIST_DIR}/KvlJournal.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KvlLock.h
    ${CMAKE_CURRENT_LIST_DIR}/KvlLock.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KvlSupport.h
    ${CMAKE_CURRENT_LIST_DIR}/KvlSupport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KvlWrite.h
    ${CMAKE_CURRENT_LIST_DIR}/KvlWrite.cpp)
target_link_libraries(hox_archive PUBLIC hox_vb hox_fs hox_common_core ZLIB::ZLIB)
