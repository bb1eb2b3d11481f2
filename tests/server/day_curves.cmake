plm_test(day_curves_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/day_curves_test.cc
          ${CMAKE_CURRENT_SOURCE_DIR}/source_fixture.cc
          ${CMAKE_SOURCE_DIR}/tests/card/card_fixture.cc
  LIBS plm_server plm_testsupport libzip::zip nlohmann_json::nlohmann_json)
target_include_directories(day_curves_test PRIVATE ${CMAKE_SOURCE_DIR}/tests)
