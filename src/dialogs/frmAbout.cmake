# Help: the About box and the frequently asked questions.
target_sources(hox_dialogs PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/frmAbout.h
    ${CMAKE_CURRENT_LIST_DIR}/frmAbout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FrmFreqQuestions.h
    ${CMAKE_CURRENT_LIST_DIR}/FrmFreqQuestions.cpp)
target_link_libraries(hox_dialogs PUBLIC hox_common_core hox_common_ui hox_msgbox)
