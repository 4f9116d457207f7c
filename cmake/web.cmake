# MAPCONV_WEB: the program and the batch filter as a web page, with emscripten. The
# machine, screens and dialogues are the native ones on the page's backend; the batch
# worker is the filter's own code, each chunk converted as it is read (no threads).
# The page's static files go to MAPCONV_WEB_DIR.
include(${CMAKE_CURRENT_LIST_DIR}/highway.cmake)
set(MAPCONV_WEB_DIR ${CMAKE_BINARY_DIR}/site CACHE PATH "Where the page's files go")

add_compile_options(-msimd128 -fexceptions
                    "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${CMAKE_CURRENT_LIST_DIR}/bit_cast.hpp>")
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1 -sMODULARIZE=1 -sEXIT_RUNTIME=0)

add_subdirectory(src/platform)
add_subdirectory(src/geodesy)
add_subdirectory(src/textio)
add_subdirectory(src/points)
add_subdirectory(src/display)
add_subdirectory(src/screens)

add_library(mapconv_web_backend src/platform/web.cpp src/platform/terminal_looks.cpp)
target_link_libraries(mapconv_web_backend PUBLIC mapconv_platform)

# The waits of the backend (page_next_key, page_yield, page_halt) are EM_ASYNC_JS
# imports: Asyncify unwinds the machine's stack there and the page goes on.
add_executable(mapconv src/web_main.cpp)
target_link_libraries(mapconv PRIVATE mapconv_screens mapconv_web_backend)
target_link_options(mapconv PRIVATE -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536 -sINVOKE_RUN=0
                    -sEXPORT_NAME=createMapconv -sENVIRONMENT=web
                    "-sEXPORTED_RUNTIME_METHODS=['callMain','UTF8ToString']"
                    "-sEXPORTED_FUNCTIONS=['_main','_mapconv_web_key_table','_mapconv_web_monochrome_table','_mapconv_web_glyphs']")

file(GLOB batch_sources ${PROJECT_SOURCE_DIR}/src/batch/*.cpp)
list(REMOVE_ITEM batch_sources ${PROJECT_SOURCE_DIR}/src/batch/main.cpp)
add_executable(mapconv-batch ${batch_sources})
# libc++ 13 has no float to_chars: the records' numbers come from a stand-in with
# libstdc++'s texts.
target_compile_options(mapconv-batch PRIVATE "SHELL:-include ${CMAKE_CURRENT_LIST_DIR}/float_to_chars.hpp")
target_link_libraries(mapconv-batch PRIVATE mapconv_points)
# WORKERFS: the chosen file is read where it lies, in slices, never copied whole.
target_link_options(mapconv-batch PRIVATE --no-entry -sEXPORT_NAME=createBatch -sENVIRONMENT=worker -lworkerfs.js
                    "-sEXPORTED_RUNTIME_METHODS=['FS','ccall']"
                    "-sEXPORTED_FUNCTIONS=['_mapconv_web_batch']")
set_target_properties(mapconv mapconv-batch PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${MAPCONV_WEB_DIR})

# The page itself and a monospace font from Debian (no network at run time).
find_file(MAPCONV_WEB_FONT DejaVuSansMono.ttf PATHS /usr/share/fonts/truetype/dejavu
          NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH REQUIRED)
file(GLOB web_files ${PROJECT_SOURCE_DIR}/web/site/*)
add_custom_target(page ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MAPCONV_WEB_DIR}/fonts
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${web_files} ${MAPCONV_WEB_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MAPCONV_WEB_FONT} ${MAPCONV_WEB_DIR}/fonts
  DEPENDS ${web_files}
  VERBATIM)
