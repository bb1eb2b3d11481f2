# Whole-file reads into reused buffers.
plm_test(read_buffer_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/read_buffer_test.cc
  LIBS plm_core)
