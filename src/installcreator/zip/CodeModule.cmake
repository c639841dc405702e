# The ZIP call layer: the records, callbacks and message texts of zip32.dll and Unzip32.dll.
target_sources(hox_zip PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ZipPrompts.h
    ${CMAKE_CURRENT_LIST_DIR}/CodeModule.h
    ${CMAKE_CURRENT_LIST_DIR}/CodeModule.cpp)
