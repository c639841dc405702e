hoxley_test(test_fs CORE SOURCES test_Fs.cpp LIBS hox_fs)
hoxley_test(test_temp_folder CORE SOURCES test_TempFolder.cpp LIBS hox_fs)
