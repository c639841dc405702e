# Unzip32.dll: extracts, lists and tests ZIP archives (ZipDll.h).
hox_component(Unzip32_dll Unzip32.dll SOURCES Unzip32.c ZipDllSupport.c
    LIBS ${HOX_MINIZIP_STATIC} ${HOX_ZLIB_STATIC})
target_compile_definitions(Unzip32_dll PRIVATE HOXLEY_ZIPDLL_BUILD)
target_include_directories(Unzip32_dll PRIVATE ${HOX_MINIZIP_INCLUDE})
