hoxley_test(test_preinstall CORE SOURCES test_Preinstall.cpp SetupRun.h LIBS hox_installer)
add_dependencies(test_preinstall Installer)
