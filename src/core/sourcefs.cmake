# The source views: a folder on disk, or a .zip archive read through libzip.
target_sources(plm_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sourcefs.cc
  ${CMAKE_CURRENT_LIST_DIR}/sourcefs_dir.cc
  ${CMAKE_CURRENT_LIST_DIR}/sourcefs_zip.cc
  ${CMAKE_CURRENT_LIST_DIR}/sourcefs_zipcd.cc
)
target_link_libraries(plm_core PUBLIC libzip::zip)
