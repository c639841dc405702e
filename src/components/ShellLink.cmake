# The shortcut library: desktop entries for the setup programs' menu shortcuts. Its file name is
# read from the header that Installer and the Install Creator share.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/ShellLink.h _hox_shortcut_line
    REGEX "define HOX_SHORTCUT_LIBRARY_NAME")
string(REGEX MATCH "\"([^\"]+)\"" _hox_shortcut_match "${_hox_shortcut_line}")
set(HOX_SHORTCUT_LIBRARY_FILE ${CMAKE_MATCH_1} CACHE INTERNAL "the shortcut library's file name")
hox_component(shortcut_dll ${HOX_SHORTCUT_LIBRARY_FILE} SOURCES ShellLink.c)
target_compile_definitions(shortcut_dll PRIVATE HOXLEY_SHELLLINK_BUILD _GNU_SOURCE)
