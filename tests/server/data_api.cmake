plm_test(data_api_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/source_test.cc
          ${CMAKE_CURRENT_SOURCE_DIR}/data_api_test.cc
          ${CMAKE_CURRENT_SOURCE_DIR}/source_fixture.cc
          ${CMAKE_CURRENT_SOURCE_DIR}/card_oracle.cc
          ${CMAKE_SOURCE_DIR}/tests/card/card_fixture.cc
          ${CMAKE_SOURCE_DIR}/tests/tools/card_probe.cc
  LIBS plm_server plm_testsupport libzip::zip nlohmann_json::nlohmann_json)
# card_probe: the test's own EDF decoder, shared with the generator's tests.
target_include_directories(data_api_test PRIVATE ${CMAKE_SOURCE_DIR}/tests
  ${CMAKE_SOURCE_DIR}/tests/tools)
