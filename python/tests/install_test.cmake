# Installs the package into an empty prefix and imports it from there alone.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                        --component python
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
if(IS_ABSOLUTE "${SITE_DIR}")
  set(site ${SITE_DIR})
else()
  set(site ${PREFIX}/${SITE_DIR})
endif()
foreach(file __init__.pyi py.typed dask.py)
  if(NOT EXISTS ${site}/mapconv/${file})
    message(FATAL_ERROR "not installed: ${site}/mapconv/${file}")
  endif()
endforeach()
set(check [=[
import sys, mapconv
assert mapconv.__file__.startswith(sys.argv[1]), mapconv.__file__
assert mapconv.__version__ == sys.argv[2], mapconv.__version__
zone, northing, easting = mapconv.geographic_to_utm(45.5, 75.5)
assert (zone, northing, easting) == (18, 5038400.5, 460935.4375), (zone, northing, easting)
print("imported", mapconv.__file__)
]=])
execute_process(COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${site}
                        ${PYTHON} -c "${check}" ${site} ${VERSION}
                WORKING_DIRECTORY ${PREFIX} COMMAND_ERROR_IS_FATAL ANY)
