hoxley_test(test_path_name CORE SOURCES test_PathName.cpp LIBS hox_pathname)
