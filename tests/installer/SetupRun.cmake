# A whole setup run: the Install Creator's Finish writes the setup program from the real
# template, and the program runs as a child driven through its windows by SetupDriver.cpp
# (preloaded into it).
add_library(setup_driver MODULE SetupDriver.cpp)
target_link_libraries(setup_driver PRIVATE Qt6::Widgets)
set_target_properties(setup_driver PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
hoxley_test(test_setup_run GUI SOURCES test_SetupRun.cpp SetupRun.h
    LIBS hox_installcreator hox_test_gui)
target_compile_definitions(test_setup_run PRIVATE SETUP_DRIVER="$<TARGET_FILE:setup_driver>")
add_dependencies(test_setup_run Installer setup_driver register_ok zip32_dll Unzip32_dll
    shortcut_dll)
