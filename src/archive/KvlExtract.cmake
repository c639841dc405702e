# Extracting entries.
target_sources(hox_archive PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/KvlExtract.h
    ${CMAKE_CURRENT_LIST_DIR}/KvlExtract.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KvlWriteAhead.h
    ${CMAKE_CURRENT_LIST_DIR}/KvlWriteAhead.cpp)
