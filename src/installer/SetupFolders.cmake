# The folders of a setup run: the temp path, the run's work folder, the folder procedures and the
# pause that keeps the windows painted.
target_sources(hox_installer PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/modSelfExtract.h
    ${CMAKE_CURRENT_LIST_DIR}/modSelfExtract.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mFiles.h
    ${CMAKE_CURRENT_LIST_DIR}/mFiles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Timepause.h
    ${CMAKE_CURRENT_LIST_DIR}/Timepause.cpp)
