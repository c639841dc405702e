# The main window's services to commands and dialogs, and the busy bracket over them.
target_sources(hox_common_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/MainWindowServices.h
    ${CMAKE_CURRENT_LIST_DIR}/MainWindowServices.cpp)
