# A store of a year: its builder (through the engine directly) and the main
# window's start-up and filter on it; bench/large_store.sh runs them with the
# refresh benchmark against the reference service.
add_executable(large_store_bench ${CMAKE_CURRENT_LIST_DIR}/large_store_bench.cpp)
target_link_libraries(large_store_bench PRIVATE server store common firebird_client)

add_executable(main_window_bench ${CMAKE_CURRENT_LIST_DIR}/main_window_bench.cpp)
target_link_libraries(main_window_bench PRIVATE app_ui)
