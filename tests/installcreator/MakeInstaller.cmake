hoxley_test(test_make_installer GUI SOURCES test_MakeInstaller.cpp
    LIBS hox_installcreator hox_test_gui)
add_dependencies(test_make_installer zip32_dll Unzip32_dll shortcut_dll)
