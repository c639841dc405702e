hoxley_test(test_zip32 CORE SOURCES test_Zip32.cpp LIBS ZLIB::ZLIB ${CMAKE_DL_LIBS})
add_dependencies(test_zip32 zip32_dll Unzip32_dll)
