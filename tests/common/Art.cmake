hoxley_test(test_art GUI SOURCES test_Art.cpp LIBS hox_common_ui)
