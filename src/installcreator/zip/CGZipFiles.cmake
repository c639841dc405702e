# The zip class: a list of names made into one ZIP archive.
target_sources(hox_zip PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/CGZipFiles.h
    ${CMAKE_CURRENT_LIST_DIR}/CGZipFiles.cpp)
