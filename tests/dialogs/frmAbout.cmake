hoxley_test(test_frmAbout GUI SOURCES test_frmAbout.cpp LIBS hox_dialogs hox_test_gui)
