# The freedesktop bridge and the shell's "Open" verb. GIO caches the XDG folders per process,
# so every GIO look-up runs in a fresh desktop_probe under the test's private folders.
add_executable(desktop_probe desktop/desktop_probe.cpp)
target_link_libraries(desktop_probe PRIVATE hox_desktop)
set_target_properties(desktop_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

hoxley_test(test_DesktopBridge CORE
    SOURCES desktop/test_DesktopBridge.cpp
    LIBS hox_desktop PkgConfig::GIO)
target_compile_definitions(test_DesktopBridge PRIVATE
    DESKTOP_PROBE="$<TARGET_FILE:desktop_probe>")
add_dependencies(test_DesktopBridge desktop_probe)
