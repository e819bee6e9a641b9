# GoogleTest for the Windows cross build. Debian ships GoogleTest built for the build machine
# only, so the tests get it built here, with the cross compiler, from the sources in Debian's
# googletest package (which libgtest-dev brings along). Gives GTest::gtest, GTest::gtest_main,
# GTest::gmock and GTest::gmock_main, as find_package(GTest) does on the native build.
set(FORTIX_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources to build for the target")
if(NOT EXISTS ${FORTIX_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${FORTIX_GTEST_SOURCE_DIR}: "
                      "scripts/install-deps.sh --windows installs them")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# Built only as far as a test links it; its own warnings are not this project's.
add_subdirectory(${FORTIX_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(t gtest gtest_main gmock gmock_main)
  if(TARGET ${t})
    target_compile_options(${t} PRIVATE -w)
  endif()
endforeach()
