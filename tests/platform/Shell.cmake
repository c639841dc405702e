hoxley_test(test_shell_bytesize CORE SOURCES test_ShellByteSize.cpp LIBS hox_shell)
