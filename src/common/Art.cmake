# The program's pictures: PNG files in a Qt resource, with the accessors in Art.h.
target_sources(hox_common_ui PRIVATE Art.h Art.cpp art/art.qrc)

# The generator that draws the PNG files; built only on request (see art/generator/main.cpp).
option(HOXLEY_ART_GENERATOR "Build the generator of the program's pictures" OFF)
if(HOXLEY_ART_GENERATOR)
    add_executable(hox_artgen art/generator/main.cpp)
    target_link_libraries(hox_artgen PRIVATE Qt6::Gui)
endif()
