hoxley_test(test_mod_compression CORE SOURCES test_modCompression.cpp LIBS hox_archive)
