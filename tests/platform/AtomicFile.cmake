hoxley_test(test_atomic_file CORE SOURCES test_AtomicFile.cpp LIBS hox_fs)
