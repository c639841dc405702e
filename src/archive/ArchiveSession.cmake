# The archive session of the commands and dialogs.
target_sources(hox_archive PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ArchiveSession.h
    ${CMAKE_CURRENT_LIST_DIR}/ArchiveSession.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QuietArchiveWindow.h)
