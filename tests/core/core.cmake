# The core library: formats, the JSON writer, the log and load progress.
plm_test(core_test
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/format_test.cc
    ${CMAKE_CURRENT_SOURCE_DIR}/json_test.cc
    ${CMAKE_CURRENT_SOURCE_DIR}/json_events_test.cc
    ${CMAKE_CURRENT_SOURCE_DIR}/log_test.cc
    ${CMAKE_CURRENT_SOURCE_DIR}/progress_test.cc
    ${CMAKE_CURRENT_SOURCE_DIR}/utf8_test.cc
  LIBS plm_core nlohmann_json::nlohmann_json)
target_include_directories(core_test PRIVATE ${CMAKE_SOURCE_DIR}/tests)
