hoxley_test(test_kvl_open CORE SOURCES test_KvlOpen.cpp LIBS hox_archive)
