# `cmake --install <build> --prefix <prefix>`: the program folder is <prefix>/lib/hoxley (hoxley,
# the help program, the Installer template, the libraries it loads, and the mark that moves
# Settings.ini and the other files the program writes into $XDG_CONFIG_HOME/hoxley),
# <prefix>/bin/hoxley links to it, and the desktop entry, the MIME package and the icons go to
# <prefix>/share. scripts/install and scripts/uninstall (the README's lines) wrap it.
set(HOX_PROGRAM_FOLDER lib/hoxley)

# A build with the test seams is not installed: its program would obey the environment variables
# that fail its writes and answer its message boxes. Only the suite's own install case, which
# installs the build it tests into a private prefix, says HOXLEY_INSTALL_TEST_BUILD=1.
if(HOXLEY_TEST_HOOKS)
    install(CODE [[
        if(NOT "$ENV{HOXLEY_INSTALL_TEST_BUILD}" STREQUAL "1")
            message(FATAL_ERROR "This build folder was configured for the tests "
                "(HOXLEY_TEST_HOOKS=ON): install with scripts/install PREFIX, which builds "
                "the program in a folder of its own.")
        endif()
    ]])
endif()
set(HOX_DESKTOP_SHARE ${CMAKE_SOURCE_DIR}/src/platform/desktop/share)

install(TARGETS hoxley RUNTIME DESTINATION ${HOX_PROGRAM_FOLDER})
if(TARGET Wayfinder)
    install(TARGETS Wayfinder RUNTIME DESTINATION ${HOX_PROGRAM_FOLDER})  # the help program
endif()
# The template is copied as built: its trailing zero bytes are part of it.
install(PROGRAMS $<TARGET_FILE:Installer> DESTINATION ${HOX_PROGRAM_FOLDER})
foreach(t IN LISTS _hox_components)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "MODULE_LIBRARY")
        install(TARGETS ${t} LIBRARY DESTINATION ${HOX_PROGRAM_FOLDER})
    endif()
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/install/hoxley-installed
    "This program folder was installed: Hoxley keeps its settings in $XDG_CONFIG_HOME/hoxley.\n")
install(FILES ${CMAKE_BINARY_DIR}/install/hoxley-installed DESTINATION ${HOX_PROGRAM_FOLDER})

# bin/hoxley: a relative link, so the whole prefix may move.
file(CREATE_LINK ../${HOX_PROGRAM_FOLDER}/hoxley ${CMAKE_BINARY_DIR}/install/hoxley SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/install/hoxley DESTINATION bin)

# The desktop entry names the installed link, whatever prefix the install is given; the path is
# quoted only when the entry's Exec rules need it.
install(CODE "set(HOX_BUILD \"${CMAKE_BINARY_DIR}\")")
install(CODE [[
    set(bin "${CMAKE_INSTALL_PREFIX}/bin/hoxley")
    if(bin MATCHES "[] \t\n\"'\\\\><~|&;$*?#()`[]")
        string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" bin "${bin}")
        string(REPLACE "\\" "\\\\" bin "${bin}")
        set(bin "\"${bin}\"")
    endif()
    if(bin MATCHES "%" AND bin MATCHES "=")
        # env would read the path as a variable: sh runs it as its $0.
        string(REPLACE "%" "%%" bin "sh -c \"exec \\\\\"\\\\$0\\\\\" \\\\\"\\\\$@\\\\\"\" ${bin}")
    elseif(bin MATCHES "%")
        # GLib looks for the program under its escaped name: start it through env.
        string(REPLACE "%" "%%" bin "env ${bin}")
    endif()
    set(entry "${HOX_BUILD}/install/hoxley-kvl.desktop")
    file(WRITE "${entry}" "[Desktop Entry]
Type=Application
Name=Hoxley
GenericName=Archive Manager
Comment=Open in Kordavel
Exec=${bin} %f
Icon=hoxley
MimeType=application/x-kvl;
Categories=Utility;Archiving;Compression;
Terminal=false
")
    file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE
        FILES "${entry}")
]])
install(FILES ${HOX_DESKTOP_SHARE}/hoxley-kvl.xml DESTINATION share/mime/packages)
install(DIRECTORY ${HOX_DESKTOP_SHARE}/icons/ DESTINATION share/icons)
