# The open, quick view and virus scan commands start the user's programs.
target_link_libraries(hox_mainwindow PUBLIC hox_launch)
