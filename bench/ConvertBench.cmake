# The archive converter against Extract All + an add batch (see bench/run.d/80-convert.sh).
add_executable(convert_bench ${CMAKE_CURRENT_LIST_DIR}/convert_bench.cpp)
target_link_libraries(convert_bench PRIVATE hox_mainwindow hox_archive)
