# Two running instances on one archive (kvl_add_child beside the test), and the journals that
# are not an archive's own.
hoxley_test(test_kvl_concurrent CORE SOURCES test_KvlConcurrent.cpp LIBS hox_archive)
add_dependencies(test_kvl_concurrent kvl_add_child)
hoxley_test(test_kvl_journal CORE SOURCES test_KvlJournal.cpp LIBS hox_archive)
hoxley_test(test_kvl_lock CORE SOURCES test_KvlLock.cpp LIBS hox_archive)
