# Support libraries loaded at run time by absolute path from the known folders.
target_sources(hox_zip PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/SupportLibrary.h
    ${CMAKE_CURRENT_LIST_DIR}/SupportLibrary.cpp)
