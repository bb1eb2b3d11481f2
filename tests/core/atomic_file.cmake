# Whole files written in one step and read back.
plm_test(atomic_file_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/atomic_file_test.cc
  LIBS plm_core)
