hoxley_test(test_FileListModel GUI SOURCES test_FileListModel.cpp LIBS hox_mainwindow)
