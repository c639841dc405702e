# Tip of the day: the tip texts, the random draw and the tip dialog.
target_sources(hox_dialogs PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/TipMod.h
    ${CMAKE_CURRENT_LIST_DIR}/TipMod.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FrmTips.h
    ${CMAKE_CURRENT_LIST_DIR}/FrmTips.cpp
)
target_link_libraries(hox_dialogs PUBLIC hox_vb)
