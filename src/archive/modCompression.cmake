# zlib entry compression.
target_sources(hox_archive PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/modCompression.h
    ${CMAKE_CURRENT_LIST_DIR}/modCompression.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PieceDeflate.h
    ${CMAKE_CURRENT_LIST_DIR}/PieceDeflate.cpp)
target_link_libraries(hox_archive PUBLIC hox_vb hox_common_core ZLIB::ZLIB)
