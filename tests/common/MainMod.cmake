hoxley_test(test_MainMod CORE SOURCES test_MainMod.cpp LIBS hox_common_core)
hoxley_test(test_MainModPictures GUI SOURCES test_MainModPictures.cpp LIBS hox_common_ui)
