# The engine side of the converter benchmark: old archives, Extract All + an add batch, checks
# (see bench/run.d/80-convert.sh).
add_executable(convert_bench ${CMAKE_CURRENT_LIST_DIR}/convert_bench.cpp)
target_link_libraries(convert_bench PRIVATE hox_archive)
