# The unzip class: the unzip options, and one archive unpacked into a folder.
target_sources(hox_zip PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/CGUnzipFiles.h
    ${CMAKE_CURRENT_LIST_DIR}/CGUnzipFiles.cpp)
