# Listing an archive through the real frmMain offscreen.
add_executable(list_frmmain_bench ${CMAKE_CURRENT_LIST_DIR}/list_frmmain_bench.cpp)
target_link_libraries(list_frmmain_bench PRIVATE hox_mainwindow hox_archive)
