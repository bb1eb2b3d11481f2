# The import endpoints over HTTP, and the multipart reader and name rules
# beneath them.
plm_test(import_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/import_test.cc
          ${CMAKE_CURRENT_SOURCE_DIR}/source_fixture.cc
          ${CMAKE_SOURCE_DIR}/tests/card/card_fixture.cc
  LIBS plm_server plm_testsupport libzip::zip nlohmann_json::nlohmann_json)
target_include_directories(import_test PRIVATE ${CMAKE_SOURCE_DIR}/tests)
plm_test(multipart_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/multipart_test.cc
  LIBS plm_server plm_testsupport)
