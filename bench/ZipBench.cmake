# CGZipFiles and CGUnzipFiles on a folder of files, one operation per run (see
# bench/run.d/50-zip.sh).
add_executable(zip_bench ${CMAKE_CURRENT_LIST_DIR}/zip_bench.cpp)
target_link_libraries(zip_bench PRIVATE hox_zip)
