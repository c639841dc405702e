hoxley_test(test_frmAbout GUI SOURCES test_frmAbout.cpp LIBS hox_dialogs hox_test_gui)
hoxley_test(test_DialogLooks GUI SOURCES test_DialogLooks.cpp LIBS hox_dialogs hox_test_gui)
target_include_directories(test_DialogLooks PRIVATE ${CMAKE_SOURCE_DIR}/tests/archive)
