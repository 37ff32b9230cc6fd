# kx_add_library(NAME DIR [LIBS ...])
#   One static library per source folder; every .cpp of the folder belongs to it,
#   so adding a file needs no edit here.
function(kx_add_library name dir)
  cmake_parse_arguments(ARG "" "" "LIBS;EXTRA_DIRS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  foreach(extra ${ARG_EXTRA_DIRS})
    file(GLOB extra_sources CONFIGURE_DEPENDS ${extra}/*.cpp)
    list(APPEND sources ${extra_sources})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  else()
    # A folder whose sources are still to come: headers only for now.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
  endif()
endfunction()

# kx_add_test_folder(NAME DIR [LIBS ...] [LABELS ...])
#   One GoogleTest program per test folder, made of every *_test.cpp in it.
function(kx_add_test_folder name dir)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kx_test_support GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS "${ARG_LABELS}"
    DISCOVERY_TIMEOUT 60
    # Case names, not the bytes of a parameter struct, in the test list.
    NO_PRETTY_VALUES)
endfunction()
