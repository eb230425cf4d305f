# The door's machine services: the caller's line (serial tty, telnet socket, standard input and
# output) and the sysop's local screen (ANSI interpreter over cells, mirrored on the ncursesw
# terminal of screen.cmake).
add_library(platform_door STATIC
  ansiline.cpp
  commports.cpp
  localconsole.cpp
  terminalmirror.cpp
)
target_include_directories(platform_door PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(platform_door PUBLIC platform_core platform_terminal)

storevia_test(platform_door_test
  SOURCES ansiline_test.cpp localconsole_test.cpp
  LIBS platform_door util)

# The caller's line and the mirror over sockets, pipes and pseudo-terminals.
storevia_test(platform_line_test
  SOURCES commports_test.cpp terminalmirror_test.cpp
  LIBS platform_door util
  LABELS e2e)

storevia_bench(commport_bench
  SOURCES commport_bench.cpp
  LIBS platform_door util)
# The caller's telnet stream, the ANSI interpreter of the local screen and the line's encoding of
# the door's output, fuzzed (fuzz build).
storevia_fuzz(fuzz_telnet SOURCE fuzz/telnet_fuzz.cpp LIBS platform_door)
storevia_fuzz(fuzz_ansi SOURCE fuzz/ansi_fuzz.cpp LIBS platform_door)
# The line's encoding of the door's output against the door's own interpreter.
storevia_fuzz(fuzz_ansiline SOURCE fuzz/ansiline_fuzz.cpp LIBS platform_door)
