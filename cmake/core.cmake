# The portable core alone: the geodesy and the number reader with their unit tests and
# the comparison with the native build's bits. Nothing else (terminal, ncurses, command
# line, TBB, manual pages, packages) is looked for, so it cross-builds with only a
# compiler, GoogleTest's sources and Highway's headers. Natively the conversion core and
# the Python package over it come too: what `pip install .` builds.
include(${CMAKE_CURRENT_LIST_DIR}/highway.cmake)

if(EMSCRIPTEN)
  # 128-bit SIMD for the compiler's own vectorizing; C++ exceptions caught, which
  # emscripten leaves off by default (the span functions throw and the tests catch).
  # The programs run under Node alone: they read the real file system, return their exit
  # status, and load their module synchronously (emscripten 3.1.6 would fetch() it as a
  # URL in a Node that has fetch, and fail).
  add_compile_options(-msimd128 -fexceptions
                      "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${CMAKE_CURRENT_LIST_DIR}/bit_cast.hpp>")
  add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sNODERAWFS=1
                   -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0)
endif()

add_subdirectory(src/platform)
add_subdirectory(src/geodesy)
add_subdirectory(src/textio)
if(NOT CMAKE_CROSSCOMPILING)
  add_subdirectory(src/points)
  if(MAPCONV_PYTHON)
    add_subdirectory(python)
  endif()
endif()

if(MAPCONV_TESTS)
  include(${CMAKE_CURRENT_LIST_DIR}/googletest.cmake)
  enable_testing()
  if(CMAKE_CROSSCOMPILING)
    # What a test program leaves out on another processor. Under qemu, of the fast
    # path's random shards one is run: the rest are the same comparison over more
    # points, 13 s each there (Node runs them all in 35 s).
    if(NOT EMSCRIPTEN)
      set(cross_gtest_filter_geodesy_tests
          "-Shards/RandomPoints.*/1:Shards/RandomPoints.*/2:Shards/RandomPoints.*/3:Shards/RandomPoints.*/4:Shards/RandomPoints.*/5:Shards/RandomPoints.*/6:Shards/RandomPoints.*/7")
    endif()
    # Each test program runs once, whole, under the emulator: one start per test case
    # would redo the shared set-up (the random points and their references) every time.
    function(gtest_discover_tests target)
      if(DEFINED cross_gtest_filter_${target})
        add_test(NAME ${target} COMMAND ${target} --gtest_filter=${cross_gtest_filter_${target}})
      else()
        add_test(NAME ${target} COMMAND ${target})
      endif()
    endfunction()
  else()
    include(GoogleTest)
  endif()
  add_subdirectory(tests/unit/geodesy)
  add_subdirectory(tests/unit/textio)
  add_subdirectory(tests/cross)
endif()
