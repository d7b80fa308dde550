# The viewer's rewriting of a 28,000-row document: the abbreviated variant and
# a replacement category in the table and in the text.
add_executable(bench_rewriting ${CMAKE_CURRENT_LIST_DIR}/rewriting_bench.cpp)
target_link_libraries(bench_rewriting PRIVATE textproc output common benchmark::benchmark)
