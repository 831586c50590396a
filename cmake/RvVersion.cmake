# RV_VERSION_FULL: the project's version and, in a git checkout, the number of commits and the
# commit ("0.1+271.g5ffff03"), found when CMake configures. The commit count keeps a later build's
# Debian package newer than an earlier one's, which the commit alone would not. Without git (a
# source tarball) it is the project's version alone.
set(RV_VERSION_FULL ${PROJECT_VERSION})
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=7 HEAD
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE _rv_commit
                  RESULT_VARIABLE _rv_commit_rc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count HEAD
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE _rv_count
                  RESULT_VARIABLE _rv_count_rc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  # A source tree unpacked inside another checkout is not that checkout's commit.
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE _rv_top
                  RESULT_VARIABLE _rv_top_rc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  get_filename_component(_rv_top "${_rv_top}" REALPATH)
  get_filename_component(_rv_src "${PROJECT_SOURCE_DIR}" REALPATH)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE _rv_git_dir
                  RESULT_VARIABLE _rv_dir_rc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(_rv_top_rc EQUAL 0 AND _rv_top STREQUAL _rv_src AND _rv_commit_rc EQUAL 0 AND _rv_count_rc EQUAL 0 AND _rv_commit MATCHES "^[0-9a-f]+$" AND _rv_count MATCHES "^[0-9]+$")
    set(RV_VERSION_FULL "${PROJECT_VERSION}+${_rv_count}.g${_rv_commit}")
    # A commit or a checkout moves HEAD's log: the next build configures again and takes it up.
    if(_rv_dir_rc EQUAL 0 AND EXISTS "${_rv_git_dir}/logs/HEAD")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_rv_git_dir}/logs/HEAD")
    endif()
  endif()
endif()
message(STATUS "RV version ${RV_VERSION_FULL}")
