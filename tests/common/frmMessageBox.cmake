hoxley_test(test_frmMessageBox GUI SOURCES test_frmMessageBox.cpp LIBS hox_common_ui)
