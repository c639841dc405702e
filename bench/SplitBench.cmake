# The file splitter's Split and Join, one per run (see bench/run.d/70-split.sh).
add_executable(split_bench ${CMAKE_CURRENT_LIST_DIR}/split_bench.cpp)
target_link_libraries(split_bench PRIVATE hox_installcreator)
add_dependencies(split_bench FileSplitter_ocx)
