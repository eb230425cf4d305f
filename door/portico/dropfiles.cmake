# The drop-file readers and their write-back (GETSYS, PUTSYS), included by this folder's
# CMakeLists.txt. Sources are named from this file's folder so any list may include it.
set(PORTICO_DROPFILES_DIR ${CMAKE_CURRENT_LIST_DIR})

add_library(portico_dropfiles STATIC
  ${PORTICO_DROPFILES_DIR}/getsys.cpp
  ${PORTICO_DROPFILES_DIR}/putsys.cpp
)
target_include_directories(portico_dropfiles PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(portico_dropfiles PUBLIC platform_core)
if(TARGET platform_door)
  target_link_libraries(portico_dropfiles PUBLIC platform_door)
endif()

storevia_test(portico_dropfiles_test
  SOURCES ${PORTICO_DROPFILES_DIR}/getsys_test.cpp ${PORTICO_DROPFILES_DIR}/putsys_test.cpp
  LIBS portico_dropfiles platform_door)

# Fuzz targets of the readers (clang's libFuzzer): fuzz_<format> from fuzz/<format>.cpp, each run
# by CTest for a short time from its seed corpus in fuzz/corpus/<format>/. Inputs the fuzzer
# finds go to the build folder, never into the sources.
option(STOREVIA_FUZZ "Build and run the drop-file fuzz targets (clang only)" OFF)
if(STOREVIA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "STOREVIA_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  set(PORTICO_FUZZ_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
                         -fno-omit-frame-pointer)
  add_library(portico_dropfiles_fuzzing STATIC
    ${PORTICO_DROPFILES_DIR}/getsys.cpp
    ${PORTICO_DROPFILES_DIR}/putsys.cpp
  )
  target_compile_options(portico_dropfiles_fuzzing PRIVATE ${PORTICO_FUZZ_FLAGS} -fsanitize=fuzzer-no-link)
  target_include_directories(portico_dropfiles_fuzzing PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(portico_dropfiles_fuzzing PUBLIC platform_core platform_door)

  file(GLOB PORTICO_FUZZ_SOURCES CONFIGURE_DEPENDS ${PORTICO_DROPFILES_DIR}/fuzz/*.cpp)
  foreach(source ${PORTICO_FUZZ_SOURCES})
    get_filename_component(format ${source} NAME_WE)
    add_executable(fuzz_${format} ${source})
    target_compile_options(fuzz_${format} PRIVATE ${PORTICO_FUZZ_FLAGS} -fsanitize=fuzzer)
    target_link_options(fuzz_${format} PRIVATE ${PORTICO_FUZZ_FLAGS} -fsanitize=fuzzer)
    target_link_libraries(fuzz_${format} PRIVATE portico_dropfiles_fuzzing)
    set(found ${CMAKE_CURRENT_BINARY_DIR}/fuzz-found/${format})
    file(MAKE_DIRECTORY ${found})
    add_test(NAME fuzz_${format}
             COMMAND fuzz_${format} -max_total_time=10 -rss_limit_mb=2048 -timeout=10
                     ${found} ${PORTICO_DROPFILES_DIR}/fuzz/corpus/${format})
  endforeach()
endif()

# A caller session from a DOOR32.SYS naming a telnet socket, run against the smallest door and,
# when the mall door is part of the build, against shopdoor.
if(EXISTS ${PORTICO_DROPFILES_DIR}/portico.cpp)
  add_executable(portico_door32door ${PORTICO_DROPFILES_DIR}/door32door.cpp)
  target_link_libraries(portico_door32door PRIVATE portico)
  add_executable(portico_door32_test ${PORTICO_DROPFILES_DIR}/door32_test.cpp)
  target_link_libraries(portico_door32_test PRIVATE GTest::gtest GTest::gtest_main)
  target_compile_definitions(portico_door32_test PRIVATE
    PORTICO_DOOR32DOOR="$<TARGET_FILE:portico_door32door>"
    PORTICO_SHOPDOOR="$<$<TARGET_EXISTS:shopdoor>:$<TARGET_FILE:shopdoor>>")
  add_dependencies(portico_door32_test portico_door32door)
  gtest_discover_tests(portico_door32_test DISCOVERY_TIMEOUT 60)
  # shopdoor is defined later in the build (door/mall); depend on it once every folder is read.
  function(portico_door32_test_needs_shopdoor)
    if(TARGET shopdoor)
      add_dependencies(portico_door32_test shopdoor)
    endif()
  endfunction()
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL portico_door32_test_needs_shopdoor)
endif()
