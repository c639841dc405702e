# The setup-program writer and the INI file's one-key writer.
target_sources(hox_setup_payload PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/modMake.h
    ${CMAKE_CURRENT_LIST_DIR}/modMake.cpp
    ${CMAKE_CURRENT_LIST_DIR}/INIModule.h
    ${CMAKE_CURRENT_LIST_DIR}/INIModule.cpp)
