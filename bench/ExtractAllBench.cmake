# Extract All of a large archive through the real main window (see bench/run.d/40-extract-all.sh).
add_executable(extract_all_bench ${CMAKE_CURRENT_LIST_DIR}/extract_all_bench.cpp)
target_link_libraries(extract_all_bench PRIVATE hox_mainwindow hox_archive)
