hoxley_test(test_frmMain GUI SOURCES test_frmMain.cpp LIBS hox_mainwindow)
