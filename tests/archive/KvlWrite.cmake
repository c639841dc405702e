hoxley_test(test_kvl_add CORE SOURCES test_KvlAdd.cpp LIBS hox_archive)
hoxley_test(test_kvl_extract CORE SOURCES test_KvlExtract.cpp LIBS hox_archive)
