hoxley_test(test_unzip32 CORE SOURCES test_Unzip32.cpp LIBS ZLIB::ZLIB ${CMAKE_DL_LIBS})
add_dependencies(test_unzip32 Unzip32_dll)
