# The yardstick program of the start-up benchmark (bench/startup.py).
if(TALVEXOR_BENCH)
  add_executable(minimal_menu ${CMAKE_SOURCE_DIR}/bench/minimal_menu.cpp)
  set_target_properties(minimal_menu PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
