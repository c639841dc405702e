hoxley_test(test_fs CORE SOURCES test_Fs.cpp LIBS hox_fs)
