# The Install Creator window: the four-step wizard and Finish, which builds the setup program.
target_sources(hox_installcreator PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/frmMakeInstaller.h
    ${CMAKE_CURRENT_LIST_DIR}/frmMakeInstaller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frmMakeInstallerFinish.cpp)
