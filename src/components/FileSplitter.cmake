# FILESPLITTER.OCX: the file splitter's control (FileSplitter.h). Its temporary files are made
# as the ZIP libraries make theirs.
hox_component(FileSplitter_ocx FILESPLITTER.OCX SOURCES FileSplitter.c ZipDllSupport.c)
target_compile_definitions(FileSplitter_ocx PRIVATE HOXLEY_FILESPLITTER_BUILD)
