hoxley_test(test_ui GUI SOURCES test_Ui.cpp LIBS hox_ui)
