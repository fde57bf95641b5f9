# Fails unless every program and library of the shipped folder looks for libraries beside itself
# alone: a RUNPATH of `$ORIGIN` or none, so that no copy loads a library from the build folder.
#
#   cmake -DDIST_DIR=<build>/dist -P <this file>
file(GLOB shipped ${DIST_DIR}/*)
foreach(file IN LISTS shipped)
  if(IS_DIRECTORY ${file})
    continue()
  endif()
  file(READ ${file} magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    continue()
  endif()
  execute_process(COMMAND readelf -d ${file} OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "readelf -d ${file} failed")
  endif()
  string(REGEX MATCHALL "\\((RUNPATH|RPATH)\\)[^\n]*" paths "${dynamic}")
  foreach(path IN LISTS paths)
    if(NOT path MATCHES "\\(RUNPATH\\) +Library runpath: \\[\\$ORIGIN\\]$")
      message(FATAL_ERROR "${file} looks for libraries elsewhere than beside itself: ${path}")
    endif()
  endforeach()
endforeach()
