plm_test(static_files_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/static_files_test.cc LIBS plm_server)
# The test compares the embedded bytes with the files they were made from.
target_compile_definitions(static_files_test PRIVATE PLM_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
