hoxley_test(test_frm_convert GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_FrmConvert.cpp
    LIBS hox_archive_ui)
target_include_directories(test_frm_convert PRIVATE ${CMAKE_SOURCE_DIR}/tests/platform
    ${CMAKE_SOURCE_DIR}/tests/archive)
# The race with another window's add runs kvl_add_child beside the converter.
add_dependencies(test_frm_convert kvl_add_child)
