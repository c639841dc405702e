# Adding to and extracting from archives of every kind, one operation per run (see
# bench/run.d/20-add-extract.sh).
add_executable(hoxley_bench_kvl ${CMAKE_CURRENT_LIST_DIR}/AddExtract.cpp)
target_link_libraries(hoxley_bench_kvl PRIVATE hox_archive)
