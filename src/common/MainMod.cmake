# MainMod: the shared file and path helpers (core) and the two that draw pictures (windows).
target_sources(hox_common_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/MainMod.h
    ${CMAKE_CURRENT_LIST_DIR}/MainMod.cpp
)
target_link_libraries(hox_common_core PUBLIC hox_vb hox_fs hox_shell)
target_sources(hox_common_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/MainModPictures.h
    ${CMAKE_CURRENT_LIST_DIR}/MainModPictures.cpp
)
target_link_libraries(hox_common_ui PUBLIC hox_ui)
