# Listing an archive into the real main window, offscreen (see bench/run.d/30-mainwindow.sh).
add_executable(mainwindow_bench ${CMAKE_CURRENT_LIST_DIR}/mainwindow_bench.cpp)
target_link_libraries(mainwindow_bench PRIVATE hox_mainwindow hox_archive)
