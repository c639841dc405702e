# Copy, move, rename, delete and conversion killed at every write-kind system call: the test runs
# archive_file_child under strace beside it, and kvl_add_child to leave an add's journal.
add_executable(archive_file_child archive_file_child.cpp)
target_link_libraries(archive_file_child PRIVATE hox_dialogs)
target_include_directories(archive_file_child PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
set_target_properties(archive_file_child PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
hoxley_test(test_archive_file_kill CORE SOURCES test_ArchiveFileKill.cpp LIBS hox_dialogs)
target_include_directories(test_archive_file_kill PRIVATE ${CMAKE_SOURCE_DIR}/tests/archive)
add_dependencies(test_archive_file_kill archive_file_child kvl_add_child)
