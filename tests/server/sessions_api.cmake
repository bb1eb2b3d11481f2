plm_test(sessions_api_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sessions_api_test.cc
          ${CMAKE_CURRENT_SOURCE_DIR}/source_fixture.cc
          ${CMAKE_SOURCE_DIR}/tests/card/card_fixture.cc
  LIBS plm_server plm_gencard plm_testsupport libzip::zip nlohmann_json::nlohmann_json)
target_include_directories(sessions_api_test PRIVATE ${CMAKE_SOURCE_DIR}/tests
  ${CMAKE_SOURCE_DIR}/tools/gencard)
