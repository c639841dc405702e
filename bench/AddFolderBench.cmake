# The add-folder batch of the folder dialog through the real main window, offscreen (see
# bench/run.d/30-add-folder.sh).
add_executable(add_folder_bench ${CMAKE_CURRENT_LIST_DIR}/add_folder_bench.cpp)
target_link_libraries(add_folder_bench PRIVATE hox_mainwindow hox_archive)
