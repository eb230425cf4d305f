# The ncursesw terminal both the door's local screen mirror and the offline programs' screen are
# drawn on: cells, colours, keys and mouse.
add_library(platform_terminal STATIC
  cursesterminal.cpp
)
# A program linked statically (the owner kit's, STOREVIA_STATIC_PROGRAM) takes the static ncursesw
# and its terminfo library by name, which -static finds as archives; every other the shared ones.
set(static_program "$<BOOL:$<TARGET_PROPERTY:STOREVIA_STATIC_PROGRAM>>")
target_link_libraries(platform_terminal PUBLIC platform_core
                      "$<$<NOT:${static_program}>:PkgConfig::NCURSESW>"
                      "$<${static_program}:${NCURSESW_STATIC_LIBRARIES}>")
target_include_directories(platform_terminal PRIVATE ${NCURSESW_INCLUDE_DIRS})
target_compile_options(platform_terminal PRIVATE ${NCURSESW_CFLAGS_OTHER})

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
