hoxley_test(test_kvl_add CORE SOURCES test_KvlAdd.cpp LIBS hox_archive)
