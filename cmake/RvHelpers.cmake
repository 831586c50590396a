# Precompiled headers: the Qt and GoogleTest headers that nearly every file includes are parsed
# once per layer library, and once for all test executables together (rv_test_pch, whose compile
# flags every test shares, see rv_add_test). A clean build takes about half as long.
option(RV_PCH "Precompile the common Qt and test headers" ON)
# The widget-free core (platform, app, data, schema) cannot parse widget headers: its layers
# precompile the first list only.
set(RV_PCH_CORE
    <QString> <QStringList> <QList> <QHash> <QMap> <QVariant> <QDateTime> <QDir> <QFile> <QFileInfo>
    <QRegularExpression> <QTimer> <functional> <memory> <optional> <vector>)
set(RV_PCH_QT ${RV_PCH_CORE}
    <QApplication> <QWidget> <QDialog> <QLabel> <QLineEdit>
    <QPushButton> <QCheckBox> <QKeyEvent> <QBoxLayout> <QGridLayout> <QTableWidget> <QHeaderView>)
set(RV_PCH_TEST ${RV_PCH_QT} <QTest> <QTemporaryDir> <QProcess> <gtest/gtest.h>)

# rv_use_pch(<target> [CORE]); CORE for a layer of the widget-free core.
# Rebuilds of unchanged sources stay free with a compiler cache: ccache takes a precompiled
# header only with these relaxations (build.sh sets them) and with -fpch-preprocess.
function(rv_use_pch target)
  cmake_parse_arguments(ARG "CORE" "" "" ${ARGN})
  if(RV_PCH)
    set(_headers ${RV_PCH_QT})
    if(ARG_CORE)
      set(_headers ${RV_PCH_CORE})
    endif()
    target_precompile_headers(${target} PRIVATE ${_headers})
    target_compile_options(${target} PRIVATE -fpch-preprocess)
  endif()
endfunction()

# rv_add_layer(<name> [NO_WIDGETS] DEPS <targets...>)
# One static library per layer folder. Sources are taken from the folder so that adding a file
# needs no CMake edit; each layer lists only the layers directly below it. NO_WIDGETS marks a
# layer of the widget-free core: the configuration fails when anything it links reaches Qt
# Widgets (rv_check_widget_free), so a widget include there does not compile.
function(rv_add_layer name)
  cmake_parse_arguments(ARG "NO_WIDGETS" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui  ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(rv_${name} STATIC ${_src})
  target_include_directories(rv_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(rv_${name} PUBLIC ${ARG_DEPS})
  rv_warnings(rv_${name})
  if(ARG_NO_WIDGETS)
    rv_use_pch(rv_${name} CORE)
    set_property(GLOBAL APPEND PROPERTY RV_WIDGET_FREE_LAYERS rv_${name})
    # Checked when the whole tree is read, so a link added later in any folder counts too.
    get_property(_deferred GLOBAL PROPERTY RV_WIDGET_FREE_CHECK)
    if(NOT _deferred)
      set_property(GLOBAL PROPERTY RV_WIDGET_FREE_CHECK ON)
      cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL rv_check_widget_free)
    endif()
  else()
    rv_use_pch(rv_${name})
  endif()
endfunction()

# The libraries a target links, its own and those of every target it links, as far as the
# targets' link properties name them ($<LINK_ONLY:x> counts as x; other expressions are skipped).
function(rv_link_closure target out)
  set(_seen)
  set(_todo ${target})
  while(_todo)
    list(POP_FRONT _todo _t)
    if(_t IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_t})
    if(NOT TARGET ${_t})
      continue()
    endif()
    get_target_property(_type ${_t} TYPE)
    set(_props INTERFACE_LINK_LIBRARIES)
    if(NOT _type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(_imported ${_t} IMPORTED)
      if(NOT _imported)
        list(APPEND _props LINK_LIBRARIES)
      endif()
    endif()
    foreach(_p ${_props})
      get_target_property(_libs ${_t} ${_p})
      if(NOT _libs)
        continue()
      endif()
      foreach(_l ${_libs})
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _l "${_l}")
        if(NOT _l MATCHES "^\\$<")
          list(APPEND _todo ${_l})
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()

# The widget-free core stays so because the compiler cannot see the widget headers there: fails
# the configuration when a NO_WIDGETS layer links Qt Widgets, directly or through anything else.
function(rv_check_widget_free)
  get_property(_layers GLOBAL PROPERTY RV_WIDGET_FREE_LAYERS)
  foreach(_layer ${_layers})
    rv_link_closure(${_layer} _closure)
    foreach(_l ${_closure})
      if(_l MATCHES "^Qt6?::Widgets")
        message(FATAL_ERROR "${_layer} belongs to the widget-free core but links ${_l}: "
                            "move the widget code to src/widgets (or above) instead.")
      endif()
    endforeach()
    # <QtWidgets/...> would still be found through Qt's common include folder.
    get_target_property(_sources ${_layer} SOURCES)
    get_target_property(_dir ${_layer} SOURCE_DIR)
    foreach(_s ${_sources})
      if(NOT IS_ABSOLUTE "${_s}")
        set(_s ${_dir}/${_s})
      endif()
      if(EXISTS "${_s}" AND _s MATCHES "\\.(cpp|h)$")
        file(STRINGS "${_s}" _hits REGEX "^[ \t]*#[ \t]*include[ \t]*<QtWidgets/")
        if(_hits)
          message(FATAL_ERROR "${_s} belongs to the widget-free core but includes ${_hits}")
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()

# The test executables share one precompiled header: their flags are those of rv_test_pch, which
# links what rv_testsupport links.
function(rv_add_test_pch)
  if(RV_PCH)
    file(WRITE ${CMAKE_BINARY_DIR}/rv_test_pch.cpp "// holds the tests' precompiled header\n")
    add_library(rv_test_pch STATIC ${CMAKE_BINARY_DIR}/rv_test_pch.cpp)
    target_include_directories(rv_test_pch PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(rv_test_pch PRIVATE ${ARGN})
    rv_warnings(rv_test_pch)
    target_precompile_headers(rv_test_pch PRIVATE ${RV_PCH_TEST})
    target_compile_options(rv_test_pch PRIVATE -fpch-preprocess)
  endif()
endfunction()

function(rv_reuse_test_pch target)
  if(RV_PCH AND TARGET rv_test_pch)
    target_precompile_headers(${target} REUSE_FROM rv_test_pch)
    target_compile_options(${target} PRIVATE -fpch-preprocess)
  endif()
endfunction()

# The tree's warning set; with RV_WERROR (CI, scripts/test.sh) a warning fails the build, so a
# new one is fixed by the change that brings it instead of piling up. Third-party headers come
# in as system headers and stay quiet.
function(rv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(RV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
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
  rv_reuse_test_pch(${_target})
  file(MAKE_DIRECTORY ${RV_TEST_HOME_ROOT}/${_target}/config)
  gtest_discover_tests(${_target}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 300
      EXTRA_ARGS --gtest_color=no)
endfunction()

# AddressSanitizer and UndefinedBehaviorSanitizer for every target of the tree. Undefined
# behaviour stops the program (no recovery), so a finding fails its test instead of scrolling by.
macro(rv_enable_sanitizers)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endmacro()

# lld links the many test executables several times faster than the default linker; the build
# falls back to the default one where lld is not installed.
option(RV_LLD "Link with lld when it is installed" ON)
macro(rv_use_fast_linker)
  if(RV_LLD AND NOT MSVC)
    find_program(RV_LD_LLD NAMES ld.lld)
    if(RV_LD_LLD)
      add_link_options(-fuse-ld=lld)
    endif()
  endif()
endmacro()
