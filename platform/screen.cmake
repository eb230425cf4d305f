# The offline programs' text screen: the cell operations, the test screen and the ncursesw terminal.
add_library(platform_screen STATIC
  textscreen.cpp
  textscreen_curses.cpp
  terminalrestore.cpp
)
target_link_libraries(platform_screen PUBLIC platform_core PkgConfig::NCURSESW)

storevia_test(platform_screen_test
  SOURCES textscreen_test.cpp
  LIBS platform_screen)
