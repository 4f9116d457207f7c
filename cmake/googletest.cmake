# GoogleTest built from Debian's sources (/usr/src/googletest, from libgtest-dev) for a
# cross target, as GTest::gtest and GTest::gtest_main: the host's libraries are x86-64.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest REQUIRED)
  return()
endif()

set(MAPCONV_GTEST_SOURCES /usr/src/googletest/googletest CACHE PATH "GoogleTest's sources")
if(NOT EXISTS ${MAPCONV_GTEST_SOURCES}/src/gtest-all.cc)
  message(FATAL_ERROR "GoogleTest's sources are not in ${MAPCONV_GTEST_SOURCES} (Debian: libgtest-dev)")
endif()

add_library(mapconv_gtest STATIC ${MAPCONV_GTEST_SOURCES}/src/gtest-all.cc)
target_include_directories(mapconv_gtest SYSTEM PUBLIC ${MAPCONV_GTEST_SOURCES}/include)
target_include_directories(mapconv_gtest PRIVATE ${MAPCONV_GTEST_SOURCES})
target_compile_options(mapconv_gtest PRIVATE -w)
if(EMSCRIPTEN)
  # The tests run in one thread, and Node runs them without shared memory.
  target_compile_definitions(mapconv_gtest PUBLIC GTEST_HAS_PTHREAD=0)
else()
  find_package(Threads REQUIRED)
  target_link_libraries(mapconv_gtest PUBLIC Threads::Threads)
endif()
add_library(mapconv_gtest_main STATIC ${MAPCONV_GTEST_SOURCES}/src/gtest_main.cc)
target_link_libraries(mapconv_gtest_main PUBLIC mapconv_gtest)
target_compile_options(mapconv_gtest_main PRIVATE -w)

add_library(GTest::gtest ALIAS mapconv_gtest)
add_library(GTest::gtest_main ALIAS mapconv_gtest_main)
