plm_test(gate_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/request_head_test.cc
          ${CMAKE_CURRENT_SOURCE_DIR}/conn_gate_test.cc
  LIBS plm_server plm_testsupport)
