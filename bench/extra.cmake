# The yardstick program of the start-up benchmark (bench/startup.py).
if(TALVEXOR_BENCH)
  add_executable(minimal_menu ${CMAKE_SOURCE_DIR}/bench/minimal_menu.cpp)
  set_target_properties(minimal_menu PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

  # The plain writer beside which bench/redirected_writes.py times a round of the program.
  add_executable(plain_rounds ${CMAKE_SOURCE_DIR}/bench/plain_rounds.cpp)
  set_target_properties(plain_rounds PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

  # The reader of the scanner's number texts whose instructions bench/scan_instructions.py counts.
  add_executable(scan_instructions ${CMAKE_SOURCE_DIR}/bench/scan_instructions.cpp)
  target_link_libraries(scan_instructions PRIVATE talvexor_core)
  set_target_properties(scan_instructions PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                     ${CMAKE_BINARY_DIR})

  # The yardstick of the terminal-output benchmark (bench/ncurses_bytes.py): the same screens
  # drawn with wide-character ncurses, built only where ncurses is installed.
  set(CURSES_NEED_WIDE TRUE)
  find_package(Curses QUIET)
  if(CURSES_FOUND)
    add_executable(ncurses_reference ${CMAKE_SOURCE_DIR}/bench/ncurses_reference.cpp)
    target_include_directories(ncurses_reference PRIVATE ${CURSES_INCLUDE_DIRS})
    target_compile_options(ncurses_reference PRIVATE ${CURSES_CFLAGS})
    target_link_libraries(ncurses_reference PRIVATE ${CURSES_LIBRARIES})
    set_target_properties(ncurses_reference PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                       ${CMAKE_BINARY_DIR})
  else()
    message(STATUS "ncurses (wide) not found: bench/ncurses_reference is not built, and the "
                   "terminal-output comparison with it is skipped")
  endif()
endif()

# The yardstick of the batch throughput (bench/batch_throughput.py): a plain loop of
# std::from_chars and std::to_chars over the same lines.
if(TALVEXOR_BENCH)
  add_executable(batch_plain_loop ${CMAKE_SOURCE_DIR}/bench/batch_plain_loop.cpp)
  set_target_properties(batch_plain_loop PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
