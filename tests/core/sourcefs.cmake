plm_test(sourcefs_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sourcefs_test.cc
  LIBS plm_core libzip::zip)
