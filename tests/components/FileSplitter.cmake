hoxley_test(test_file_splitter CORE SOURCES test_FileSplitter.cpp LIBS ${CMAKE_DL_LIBS})
add_dependencies(test_file_splitter FileSplitter_ocx)
