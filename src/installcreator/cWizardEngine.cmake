# The wizard engine: panels shown one at a time, moved through by Next and Back.
target_sources(hox_installcreator PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/cWizardEngine.h
    ${CMAKE_CURRENT_LIST_DIR}/cWizardEngine.cpp)
