# Cross-building the 32-bit Windows console program with Debian's mingw-w64
# tool chain (g++-mingw-w64-i686-posix): it runs on 32-bit Windows, whose
# DOS support runs the game itself, and on 64-bit Windows alike.
#   cmake --preset windows32
# The tests run under 32-bit wine (Debian's wine32:i386) when it is there.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# No DLL beyond Windows' own: the C++ runtime, winpthreads and zlib linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(ZLIB_USE_STATIC_LIBS ON)
# The 32-bit loader: wine32's /usr/lib/wine/wine (wine64 cannot start a
# 32-bit program without it).
find_program(GXSHPFIX_WINE NAMES wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT GXSHPFIX_WINE)
  find_program(GXSHPFIX_WINE NAMES wine)
endif()
if(GXSHPFIX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${GXSHPFIX_WINE})
endif()
