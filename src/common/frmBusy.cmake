# The busy window and the progress-bar control.
target_sources(hox_common_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ctlProgress.h
    ${CMAKE_CURRENT_LIST_DIR}/ctlProgress.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frmBusy.h
    ${CMAKE_CURRENT_LIST_DIR}/frmBusy.cpp
)
target_link_libraries(hox_common_ui PUBLIC hox_ui)
