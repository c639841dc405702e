# Moving, copying and renaming the open archive as a whole file.
target_sources(hox_dialogs PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ArchiveFileCopy.h
    ${CMAKE_CURRENT_LIST_DIR}/ArchiveFileCopy.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ArchiveFileForm.h
    ${CMAKE_CURRENT_LIST_DIR}/ArchiveFileForm.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FrmMoveArch.h
    ${CMAKE_CURRENT_LIST_DIR}/FrmMoveArch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FrmCopyArch.h
    ${CMAKE_CURRENT_LIST_DIR}/FrmCopyArch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReNameArch.h
    ${CMAKE_CURRENT_LIST_DIR}/ReNameArch.cpp
)
