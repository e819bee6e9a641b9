# Cross build for 64-bit Windows with Debian's MinGW-w64 (scripts/install-deps.sh --windows):
#   cmake -G Ninja -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# Tests then run under wine through CMAKE_CROSSCOMPILING_EMULATOR.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(FORTIX_MINGW_TRIPLE x86_64-w64-mingw32)
# The posix thread model: std::thread, std::mutex and std::condition_variable exist only there
# (GCC 12's win32 model lacks them); winpthreads comes with it, linked in by -static below.
set(CMAKE_C_COMPILER ${FORTIX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FORTIX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${FORTIX_MINGW_TRIPLE}-windres)

# Headers and libraries from the target's tree only, tools from the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${FORTIX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One .exe that needs no DLL beside it: libstdc++, libgcc and winpthreads are linked in, and
# what is left to load is Windows' own (KERNEL32.dll and msvcrt.dll, the C run-time that
# Debian's MinGW-w64 and its libstdc++ are built for).
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# wine runs the test executables for ctest and for gtest_discover_tests. Quiet: no debug
# channels (and no hint that the 32-bit wine is missing), and no offer to install Mono or Gecko
# when a new prefix is made. The prefix is the build folder's own, also for the test discovery
# at build time: nothing is written outside the build folder (wine's default is ~/.wine).
# Started with the address space not randomised where setarch can do that: a randomised layout
# now and then puts a library where wine maps its shared user data, and wine then fails to
# start the program (exit 1, no output).
find_program(FORTIX_WINE wine)
if(FORTIX_WINE)
  set(FORTIX_WINE_START ${FORTIX_WINE})
  find_program(FORTIX_SETARCH setarch)
  if(FORTIX_SETARCH)
    execute_process(COMMAND ${FORTIX_SETARCH} ${CMAKE_HOST_SYSTEM_PROCESSOR} -R true
                    RESULT_VARIABLE setarch_result OUTPUT_QUIET ERROR_QUIET)
    if(setarch_result EQUAL 0)
      set(FORTIX_WINE_START ${FORTIX_SETARCH} ${CMAKE_HOST_SYSTEM_PROCESSOR} -R ${FORTIX_WINE})
    endif()
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR
      /usr/bin/env WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINEDEBUG=-all
      WINEDLLOVERRIDES=mscoree,mshtml= ${FORTIX_WINE_START})
endif()
