hoxley_test(test_FrmProgramOpt GUI SOURCES test_FrmProgramOpt.cpp LIBS hox_dialogs)
target_include_directories(test_FrmProgramOpt PRIVATE
    ${CMAKE_SOURCE_DIR}/tests/archive ${CMAKE_SOURCE_DIR}/tests/platform)
