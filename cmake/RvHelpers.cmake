# rv_add_layer(<name> DEPS <targets...>)
# One static library per layer folder. Sources are taken from the folder so that adding a file
# needs no CMake edit; each layer lists only the layers directly below it.
function(rv_add_layer name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui  ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(rv_${name} STATIC ${_src})
  target_include_directories(rv_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(rv_${name} PUBLIC ${ARG_DEPS})
  rv_warnings(rv_${name})
endfunction()

function(rv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# rv_add_test(<source.cpp> LIBS <targets...>)
# One executable per unit test file, discovered by ctest before each run. Every test runs on the
# offscreen platform with a private HOME and XDG_CONFIG_HOME (build/testhome/<executable>) so that
# the per-user settings store of the machine is never touched. The test main sets those variables
# itself: a list of variables does not survive gtest_discover_tests' PROPERTIES, and a test run by
# hand must be just as private.
function(rv_add_test source)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  get_filename_component(_name ${source} NAME_WE)
  get_filename_component(_dir ${source} DIRECTORY)
  get_filename_component(_layer ${_dir} NAME)
  set(_target ${_layer}_${_name})
  add_executable(${_target} ${source})
  target_link_libraries(${_target} PRIVATE rv_testsupport ${ARG_LIBS})
  rv_warnings(${_target})
  file(MAKE_DIRECTORY ${RV_TEST_HOME_ROOT}/${_target}/config)
  gtest_discover_tests(${_target}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 300
      EXTRA_ARGS --gtest_color=no)
endfunction()
