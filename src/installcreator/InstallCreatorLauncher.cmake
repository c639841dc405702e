# The File menu's road to the Install Creator: one window per program, made at its first use.
target_sources(hox_installcreator PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/InstallCreatorLauncher.h
    ${CMAKE_CURRENT_LIST_DIR}/InstallCreatorLauncher.cpp)
