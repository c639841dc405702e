hoxley_test(test_commondialog GUI
    SOURCES test_CommonDialog.cpp test_ListBoxes.cpp
    LIBS hox_commondialog)
