# Registry readers: Registry (full key paths) and ModRegDefault (HKEY_CLASSES_ROOT defaults).
target_sources(hox_common_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Registry.h
    ${CMAKE_CURRENT_LIST_DIR}/Registry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ModRegDefault.h
    ${CMAKE_CURRENT_LIST_DIR}/ModRegDefault.cpp
)
target_link_libraries(hox_common_core PUBLIC hox_registry)
