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

# The same check holds every header to the rule of names: a public function's prefix names its
# file.  The header's name is the prefix (case is not compared, since no two files may differ in
# case alone); a name listed in cmake/givenNames.txt may instead live in a module of its family,
# whose name begins with the prefix (comSymbMatch_text in comSymbMatchText.h).  Keyin handlers
# (cmd_kestraline_...) are named after their keyin and are exempt.
#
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
  set(strangers "")
  file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/givenNames.txt" given REGEX "^[A-Za-z]")
  foreach(source ${sources})
    if(NOT source MATCHES "\\.h$")
      continue()
    endif()
    get_filename_component(module "${source}" NAME_WE)
    string(TOLOWER "${module}" module_lower)
    file(STRINGS "${source}" declarations REGEX "^[A-Za-z_][^;(/]*[ *&]([a-z][A-Za-z0-9]*)_[A-Za-z0-9_]+[ ]*\\(")
    foreach(line ${declarations})
      if(line MATCHES "^(return|using|typedef|struct|class|enum|namespace|template|static_assert)[ (]")
        continue()
      endif()
      string(REGEX MATCH "([a-z][A-Za-z0-9]*)_[A-Za-z0-9_]+[ ]*\\(" name "${line}")
      string(REGEX REPLACE "_.*" "" prefix "${name}")
      string(REGEX REPLACE "[ ]*\\($" "" name "${name}")
      string(TOLOWER "${prefix}" prefix_lower)
      string(FIND "${module_lower}" "${prefix_lower}" at)
      list(FIND given "${name}" listed)
      if(prefix STREQUAL "cmd" OR prefix_lower STREQUAL module_lower OR (at EQUAL 0 AND listed GREATER -1))
        continue()
      endif()
      file(RELATIVE_PATH shown "${ROOT}/.." "${source}")
      string(APPEND strangers "\n  ${shown} declares ${name}: move it to a module named ${prefix}, or name it ${module}_...")
    endforeach()
  endforeach()
  if(strangers)
    message(FATAL_ERROR "names: a function's prefix names its file:${strangers}")
  endif()
  file(TOUCH "${STAMP}")
endif()
