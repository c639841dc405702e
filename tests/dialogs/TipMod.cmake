hoxley_test(test_TipMod GUI
    SOURCES test_TipMod.cpp
    LIBS hox_dialogs)
