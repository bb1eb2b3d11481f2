# The table of named numbers against std::map.
plm_test(value_table_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/value_table_test.cc
  LIBS plm_core)
