plm_test(night_answer_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/night_answer_test.cc
          ${CMAKE_CURRENT_SOURCE_DIR}/source_fixture.cc
          ${CMAKE_SOURCE_DIR}/tests/card/card_fixture.cc
  LIBS plm_server plm_testsupport plm_gencard libzip::zip nlohmann_json::nlohmann_json)
target_include_directories(night_answer_test PRIVATE ${CMAKE_SOURCE_DIR}/tests)
