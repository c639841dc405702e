hoxley_test(test_LoadSettings GUI
    SOURCES test_LoadSettings.cpp
    LIBS hox_mainwindow)
