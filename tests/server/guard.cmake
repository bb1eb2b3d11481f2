plm_test(guard_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/guard_test.cc
  LIBS plm_server plm_testsupport)
