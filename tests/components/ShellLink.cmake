hoxley_test(test_shell_link CORE SOURCES test_ShellLink.cpp LIBS ${CMAKE_DL_LIBS})
add_dependencies(test_shell_link shortcut_dll)
