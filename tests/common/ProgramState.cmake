hoxley_test(test_program_state CORE SOURCES test_ProgramState.cpp)
