# One refresh from the reference service into an empty store, timed by its
# parts; bench/refresh.sh runs it beside isql-fb on the same scripts.
add_executable(refresh_bench ${CMAKE_CURRENT_LIST_DIR}/refresh_bench.cpp)
target_link_libraries(refresh_bench PRIVATE sync service store common)

# The engine's own limit on the same scripts: prepared INSERTs with bound
# values and one commit, through the OO API directly.
add_executable(engine_limit_bench ${CMAKE_CURRENT_LIST_DIR}/engine_limit_bench.cpp)
target_link_libraries(engine_limit_bench PRIVATE store firebird_client)
