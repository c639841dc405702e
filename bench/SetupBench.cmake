# The Install Creator's Finish on a list of program files, and a setup program's extraction and
# unpacking, one operation per run (see bench/run.d/60-setup.sh).
add_executable(setup_bench ${CMAKE_CURRENT_LIST_DIR}/setup_bench.cpp)
target_link_libraries(setup_bench PRIVATE hox_installcreator hox_installer)
