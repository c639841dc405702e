hoxley_test(test_preinstall CORE SOURCES test_Preinstall.cpp SetupRun.h LIBS hox_installer)
add_dependencies(test_preinstall Installer)
# Runs that go as far as the setup window are driven through it by the preloaded driver.
target_compile_definitions(test_preinstall PRIVATE SETUP_DRIVER="$<TARGET_FILE:setup_driver>")
add_dependencies(test_preinstall setup_driver)
