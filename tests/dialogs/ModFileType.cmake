hoxley_test(test_ModFileType GUI
    SOURCES test_ModFileType.cpp
    LIBS hox_dialogs)
