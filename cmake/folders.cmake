# One static library per folder, made of every .cpp in it (EXCLUDE names files that belong to
# programs instead), with the project root as include root.
function(add_folder_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
  endif()
endfunction()

# One GoogleTest program per test folder, made of every *_test.cpp in it (plus SOURCES, shared
# fixture code), registered with CTest under the folder's label.
function(add_folder_tests label)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES;ENVIRONMENT" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT tests)
    return()
  endif()
  add_executable(${label}_tests ${tests} ${ARG_SOURCES})
  target_include_directories(${label}_tests PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${label}_tests PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${label}_tests
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS ${label})
  # The environment is a list, which gtest_discover_tests would flatten into its property list;
  # it is set by a script that CTest runs after the discovery, on the names the discovery left.
  set(environment QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
      SAYLOOM_SOURCE_DIR=${PROJECT_SOURCE_DIR} SAYLOOM_DIST_DIR=${DIST_DIR} ${ARG_ENVIRONMENT})
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${label}_tests_environment.cmake)
  file(WRITE ${script} "if(${label}_tests_TESTS)\n"
    "  set_tests_properties(\${${label}_tests_TESTS} PROPERTIES ENVIRONMENT [==[${environment}]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# Every folder below the current one that has a CMakeLists.txt, but those named in EXCLUDE.
function(add_subfolders)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB parts LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(part IN LISTS parts)
    get_filename_component(name ${part} NAME)
    if(IS_DIRECTORY ${part} AND EXISTS ${part}/CMakeLists.txt AND NOT name IN_LIST ARG_EXCLUDE)
      add_subdirectory(${part})
    endif()
  endforeach()
endfunction()
