hoxley_test(test_kvl_add CORE SOURCES test_KvlAdd.cpp LIBS hox_archive)
hoxley_test(test_kvl_extract CORE SOURCES test_KvlExtract.cpp LIBS hox_archive)
# The kill test runs kvl_add_child beside it and kills it part-way through an add.
add_executable(kvl_add_child kvl_add_child.cpp)
target_link_libraries(kvl_add_child PRIVATE hox_archive)
target_include_directories(kvl_add_child PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
set_target_properties(kvl_add_child PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
hoxley_test(test_kvl_kill CORE SOURCES test_KvlKill.cpp LIBS hox_archive)
add_dependencies(test_kvl_kill kvl_add_child)
