hoxley_test(test_kvl_format CORE SOURCES test_KvlFormat.cpp LIBS hox_archive)
