# Cross-building the native 64-bit Windows console program with Debian's
# mingw-w64 tool chain (g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-windows --toolchain cmake/mingw-w64.cmake
# The tests run under wine (Debian's wine64) when it is there.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# No DLL beyond Windows' own: the C++ runtime, winpthreads and zlib linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(ZLIB_USE_STATIC_LIBS ON)
# The 64-bit loader: wine64 (outside PATH on Debian 12, in /usr/lib/wine). Not
# the wine command, which starts the 32-bit loader once wine32 is installed.
find_program(GXSHPFIX_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT GXSHPFIX_WINE)
  find_program(GXSHPFIX_WINE NAMES wine64)
endif()
if(GXSHPFIX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${GXSHPFIX_WINE})
endif()
