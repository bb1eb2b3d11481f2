# The oximeter endpoints over HTTP: import by path and by upload, list,
# shift, delete and a night's curves.
plm_test(oximetry_api_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/oximetry_api_test.cc
          ${CMAKE_CURRENT_SOURCE_DIR}/source_fixture.cc
          ${CMAKE_SOURCE_DIR}/tests/card/card_fixture.cc
  LIBS plm_server plm_testsupport nlohmann_json::nlohmann_json)
target_include_directories(oximetry_api_test PRIVATE ${CMAKE_SOURCE_DIR}/tests)
