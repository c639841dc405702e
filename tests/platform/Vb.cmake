hoxley_test(test_vb_convert CORE SOURCES test_VbConvert.cpp LIBS hox_vb)
hoxley_test(test_vb_files CORE SOURCES test_VbFiles.cpp LIBS hox_vb)
hoxley_test(test_vb_runtime CORE SOURCES test_VbRuntime.cpp LIBS hox_vb)
