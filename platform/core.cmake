# Clock, files and names, locks, processes, code page 437, cells: used by every program.
add_library(platform_core STATIC
  callercharset.cpp
  cellbuffer.h
  clock.cpp
  commport.cpp
  cp437.cpp
  dosfs.cpp
  foldsearch.cpp
  folderindex.cpp
  filelock.cpp
  littleendian.cpp
  numbers.cpp
  pccolours.h
  processes.cpp
  sessionsignals.cpp
  settings.cpp
  status.cpp
  text.cpp
  utf8locale.cpp
)
target_include_directories(platform_core PUBLIC ${CMAKE_SOURCE_DIR})

storevia_test(platform_core_test
  SOURCES callercharset_test.cpp clock_test.cpp cp437_test.cpp foldsearch_test.cpp littleendian_test.cpp
          numbers_test.cpp pccolours_test.cpp
          settings_test.cpp status_test.cpp text_test.cpp
  LIBS platform_core)

# Real programs started without a shell.
storevia_test(platform_processes_test
  SOURCES processes_test.cpp
  LIBS platform_core
  LABELS e2e)

# DOS names, record locks and atomic replacement.
storevia_test(platform_files_test
  SOURCES dosfs_test.cpp filelock_test.cpp folderindex_test.cpp
  LIBS platform_core)
