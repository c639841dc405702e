hoxley_test(test_mod_encrypt CORE SOURCES test_modEncrypt.cpp LIBS hox_archive)
