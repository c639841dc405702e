hoxley_test(test_FrmUtility01 GUI SOURCES test_FrmUtility01.cpp LIBS hox_dialogs)
