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
