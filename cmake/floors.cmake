# The floors of the application, and the check that holds every area to them.
#
# KL_APP_FLOORS lists the areas of src/app from the ground up.  An area may include its own
# headers, those of the areas below it, and the host and foundation layers; an include of a
# higher area is a fault of the build, reported with both files named.  The build runs the check
# over an area's sources whenever one of them changes (kl_floors_check below), and links each
# area as its own library on top of the one below it, so a call that runs upward does not link
# either.
set(KL_APP_FLOORS log ground users server tools symbology featuretables conform draft watermark
    report login main)

# Run as a script: cmake -DAREA=<area> -DROOT=<src/app> -DSTAMP=<file> -P floors.cmake
if(CMAKE_SCRIPT_MODE_FILE)
  list(FIND KL_APP_FLOORS "${AREA}" own)
  if(own LESS 0)
    message(FATAL_ERROR "floors: '${AREA}' is not an area of KL_APP_FLOORS (cmake/floors.cmake)")
  endif()
  file(GLOB_RECURSE sources "${ROOT}/${AREA}/*.cpp" "${ROOT}/${AREA}/*.h")
  set(faults "")
  foreach(source ${sources})
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"app/")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"app/([^/\"]+)/([^\"]*)\".*" "\\1;\\2" target "${line}")
      list(GET target 0 area)
      list(FIND KL_APP_FLOORS "${area}" floor)
      if(floor LESS 0)
        string(APPEND faults "\n  ${source}: includes app/${area}, which is no area of the floors")
      elseif(floor GREATER own)
        list(GET target 1 header)
        file(RELATIVE_PATH shown "${ROOT}/.." "${source}")
        string(APPEND faults "\n  ${shown} (${AREA}) includes app/${area}/${header} (${area}, a higher floor)")
      endif()
    endforeach()
  endforeach()
  if(faults)
    message(FATAL_ERROR "floors: an area includes one above it; register a hook instead:${faults}")
  endif()
  file(TOUCH "${STAMP}")
endif()
