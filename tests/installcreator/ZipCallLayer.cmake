hox_fake_zip_test(test_zip_call_layer ${CMAKE_CURRENT_LIST_DIR}/test_ZipCallLayer.cpp)
