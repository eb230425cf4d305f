# ZIP archives written with libzip: postrel's update archives and the owner kit the build packs.
add_library(platform_zip STATIC
  ziperrors.cpp
  zipwriter.cpp
)
target_include_directories(platform_zip PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(platform_zip PUBLIC platform_core PkgConfig::LIBZIP)

storevia_test(platform_zip_test
  SOURCES zipwriter_test.cpp
  LIBS platform_zip)
