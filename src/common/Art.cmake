# The program's pictures: PNG files in a Qt resource, with the accessors in Art.h. A library of
# their own, so that the Installer takes them without the windows of this folder.
hox_library(hox_art)
target_sources(hox_art PRIVATE Art.h Art.cpp art/art.qrc)
target_link_libraries(hox_art PUBLIC Qt6::Gui)
target_link_libraries(hox_common_ui PUBLIC hox_art)

# The generator that draws the PNG files; built only on request (see art/generator/main.cpp).
option(HOXLEY_ART_GENERATOR "Build the generator of the program's pictures" OFF)
if(HOXLEY_ART_GENERATOR)
    add_executable(hox_artgen art/generator/main.cpp)
    target_link_libraries(hox_artgen PRIVATE Qt6::Gui)
endif()
