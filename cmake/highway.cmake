# Highway for the build's target, as hwy::hwy. Natively, Debian's package. For a cross
# target, Debian only has the headers (the host's copy, which are the same for every
# processor) and the host's library: the headers are copied into a directory of their
# own, so the cross compiler never sees the rest of the host's /usr/include, and one form
# is built, so the dispatch needs no processor detection, only the few functions of the
# library that static dispatch still calls. On aarch64 that form is the baseline, NEON.
# On WebAssembly it is EMU128, Highway's portable form: Highway 1.0.3's WASM form has no
# double lanes, so neither runs the spans in vectors there, but EMU128 has the lane
# kernel built and its probed tests run.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(hwy REQUIRED)
  return()
endif()

find_path(MAPCONV_HWY_HEADERS hwy/highway.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
          NO_DEFAULT_PATH REQUIRED)
set(hwy_copy ${CMAKE_BINARY_DIR}/highway-headers)
file(REMOVE_RECURSE ${hwy_copy})
file(COPY ${MAPCONV_HWY_HEADERS}/hwy DESTINATION ${hwy_copy})

add_library(mapconv_hwy_static STATIC ${CMAKE_CURRENT_LIST_DIR}/highway_static.cpp)
target_include_directories(mapconv_hwy_static SYSTEM PUBLIC ${hwy_copy})
if(EMSCRIPTEN)
  target_compile_definitions(mapconv_hwy_static PUBLIC HWY_COMPILE_ONLY_EMU128)
else()
  target_compile_definitions(mapconv_hwy_static PUBLIC HWY_COMPILE_ONLY_STATIC)
endif()
add_library(hwy::hwy ALIAS mapconv_hwy_static)
