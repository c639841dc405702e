# The archive engine's timing program (CryptBytes, CompressBytes / DecompressBytes, KvlOpen).
add_executable(engine_bench ${CMAKE_CURRENT_LIST_DIR}/engine_bench.cpp)
target_link_libraries(engine_bench PRIVATE hox_archive)
