# The viewer and scanner options windows (one window, two configurations).
target_sources(hox_dialogs PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/FrmProgramOpt.h
    ${CMAKE_CURRENT_LIST_DIR}/FrmProgramOpt.cpp
)
