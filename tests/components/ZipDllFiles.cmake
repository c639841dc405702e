hoxley_test(test_zip_dll_files CORE SOURCES test_ZipDllFiles.cpp)
add_dependencies(test_zip_dll_files zip32_dll Unzip32_dll)
target_link_libraries(test_zip_dll_files PRIVATE ZLIB::ZLIB)
