# The setup window and its install sequence: the components copied into the system folder, the
# program files unpacked through Unzip32.dll, the menu shortcut through the shortcut library.
target_sources(hox_installer PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/InstallSteps.h
    ${CMAKE_CURRENT_LIST_DIR}/InstallSteps.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frmInstaller.h
    ${CMAKE_CURRENT_LIST_DIR}/frmInstaller.cpp)
target_link_libraries(hox_installer PUBLIC hox_zip_ui)
add_dependencies(hox_installer Unzip32_dll shortcut_dll)
