hoxley_test(test_StartUp GUI
    SOURCES test_StartUp.cpp
    LIBS hox_mainwindow)
add_dependencies(test_StartUp hoxley)
