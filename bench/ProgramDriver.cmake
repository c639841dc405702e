# The whole program, its own main.cpp, with a driver that acts as a user and ends the process
# when the user's wait is over (see bench/ProgramDriver.cpp and bench/run.d/15-listing.sh).
add_executable(hoxley_bench_program ${CMAKE_SOURCE_DIR}/src/mainwindow/main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProgramDriver.cpp)
target_link_libraries(hoxley_bench_program PRIVATE hox_mainwindow)
