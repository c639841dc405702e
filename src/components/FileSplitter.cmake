# FILESPLITTER.OCX: the file splitter's control (FileSplitter.h). Its temporary files are made
# as the ZIP libraries make theirs; zlib gives the check sums of its parts.
hox_component(FileSplitter_ocx FILESPLITTER.OCX SOURCES FileSplitter.c ZipDllSupport.c
    LIBS ${HOX_ZLIB_STATIC})
target_compile_definitions(FileSplitter_ocx PRIVATE HOXLEY_FILESPLITTER_BUILD)
