hox_fake_zip_test(test_zip_classes ${CMAKE_CURRENT_LIST_DIR}/test_ZipClasses.cpp)
