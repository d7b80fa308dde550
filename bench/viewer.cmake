# The viewer on a 28,000-row document: the window under the offscreen
# platform and mirvaly-doc, timed, with the peak resident memory, and the
# rewriting commands over it.
add_executable(viewer_bench ${CMAKE_CURRENT_LIST_DIR}/viewer_bench.cpp)
target_link_libraries(viewer_bench PRIVATE viewer_ui store common)
target_compile_definitions(viewer_bench PRIVATE
  MIRVALY_DB_TOOL="$<TARGET_FILE:mirvaly-db>" MIRVALY_DOC_TOOL="$<TARGET_FILE:mirvaly-doc>")
add_dependencies(viewer_bench mirvaly-db mirvaly-doc)
