# zip32.dll: makes ZIP archives (ZipDll.h).
hox_component(zip32_dll zip32.dll SOURCES zip32.c ZipDllSupport.c
    LIBS ${HOX_MINIZIP_STATIC} ${HOX_ZLIB_STATIC})
target_compile_definitions(zip32_dll PRIVATE HOXLEY_ZIPDLL_BUILD)
target_include_directories(zip32_dll PRIVATE ${HOX_MINIZIP_INCLUDE})
find_package(Threads REQUIRED)
target_link_libraries(zip32_dll PRIVATE Threads::Threads)
if(HOXLEY_TEST_HOOKS)
    target_compile_definitions(zip32_dll PRIVATE HOXLEY_TEST_HOOKS)
endif()
