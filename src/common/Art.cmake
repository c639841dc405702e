# The program's pictures: PNG files in a Qt resource, with the accessors in Art.h. A library of
# their own, so that the Installer takes them without the windows of this folder.
hox_library(hox_art)
target_sources(hox_art PRIVATE Art.h Art.cpp art/art.qrc)
target_link_libraries(hox_art PUBLIC Qt6::Gui)
target_link_libraries(hox_common_ui PUBLIC hox_art)

