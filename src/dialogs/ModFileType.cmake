# File-type registration and opening with the associated program.
target_sources(hox_dialogs PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ModFileType.h
    ${CMAKE_CURRENT_LIST_DIR}/ModFileType.cpp
)
target_link_libraries(hox_dialogs PUBLIC hox_registry hox_desktop)
