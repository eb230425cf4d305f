# The ncursesw terminal both the door's local screen mirror and the offline programs' screen are
# drawn on: cells, colours, keys and mouse.
add_library(platform_terminal STATIC
  cursesterminal.cpp
)
target_link_libraries(platform_terminal PUBLIC platform_core PkgConfig::NCURSESW)

storevia_test(platform_terminal_test
  SOURCES cursesterminal_test.cpp
  LIBS platform_terminal util
  LABELS e2e)

storevia_bench(cursesterminal_bench
  SOURCES cursesterminal_bench.cpp
  LIBS platform_terminal util)

# The offline programs' text screen: the cell operations, the test screen and the real terminal.
add_library(platform_screen STATIC
  textscreen.cpp
  textscreen_curses.cpp
)
target_link_libraries(platform_screen PUBLIC platform_core platform_terminal)

storevia_test(platform_screen_test
  SOURCES textscreen_test.cpp
  LIBS platform_screen)
