# Installs the build into a fresh prefix and fails unless the tree is the shipped folder's: the
# same files and folders, each file byte for byte, the programs executable as in the build.
#
#   cmake -DBUILD_DIR=<build> -DDIST_DIR=<build>/dist -DPREFIX=<empty folder> -P <this file>
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  OUTPUT_QUIET RESULT_VARIABLE installed)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD_DIR} failed (${installed})")
endif()

function(tree_of folder result)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${folder} ${folder}/*)
  list(SORT entries)
  set(${result} ${entries} PARENT_SCOPE)
endfunction()

tree_of(${DIST_DIR} shipped)
tree_of(${PREFIX} installed)
if(NOT shipped STREQUAL installed)
  message(FATAL_ERROR "installed tree differs from ${DIST_DIR}:\n"
    "  shipped:   ${shipped}\n  installed: ${installed}")
endif()
foreach(entry IN LISTS shipped)
  if(IS_DIRECTORY ${DIST_DIR}/${entry})
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${DIST_DIR}/${entry} ${PREFIX}/${entry}
    RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "installed ${entry} differs from the shipped one")
  endif()
  execute_process(COMMAND test -x ${DIST_DIR}/${entry} RESULT_VARIABLE shipped_not_executable)
  execute_process(COMMAND test -x ${PREFIX}/${entry} RESULT_VARIABLE installed_not_executable)
  if(NOT shipped_not_executable EQUAL installed_not_executable)
    message(FATAL_ERROR "installed ${entry} differs in being executable from the shipped one")
  endif()
endforeach()
