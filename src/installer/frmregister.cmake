# The registration window: the version block of each component and its DllRegisterServer, run on
# a worker thread with a bounded wait.
target_sources(hox_installer PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/VersionInfo.h
    ${CMAKE_CURRENT_LIST_DIR}/VersionInfo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frmregister.h
    ${CMAKE_CURRENT_LIST_DIR}/frmregister.cpp)
