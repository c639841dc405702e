# The control through its C interface, and a driver that runs one Split or Join in a child
# process, for the cases that kill it or make its writes fail.
add_executable(FileSplitDriver ${CMAKE_CURRENT_LIST_DIR}/FileSplitDriver.c)
target_include_directories(FileSplitDriver PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(FileSplitDriver PRIVATE ${CMAKE_DL_LIBS})
set_target_properties(FileSplitDriver PROPERTIES C_STANDARD 11
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

# ZipDllSupport.c is built in to test the locks of its temporary folders directly.
hoxley_test(test_file_splitter CORE
    SOURCES test_FileSplitter.cpp ${CMAKE_SOURCE_DIR}/src/components/ZipDllSupport.c
    LIBS ${CMAKE_DL_LIBS} ZLIB::ZLIB)
add_dependencies(test_file_splitter FileSplitter_ocx FileSplitDriver)
target_compile_definitions(test_file_splitter PRIVATE
    FILE_SPLIT_DRIVER="$<TARGET_FILE:FileSplitDriver>")
