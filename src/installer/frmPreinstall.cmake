# The pre-install window and the extraction of the payload into the work folder.
target_sources(hox_installer PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ExtractPayload.h
    ${CMAKE_CURRENT_LIST_DIR}/ExtractPayload.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frmPreinstall.h
    ${CMAKE_CURRENT_LIST_DIR}/frmPreinstall.cpp)
