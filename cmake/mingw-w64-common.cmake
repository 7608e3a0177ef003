# What both Windows tool chains share: Debian's mingw-w64 of the target named
# by GXSHPFIX_MINGW (x86_64-w64-mingw32 or i686-w64-mingw32), a program that
# needs no DLL beyond Windows' own, and wine to run the tests, the loader of
# the program's width by GXSHPFIX_WINE_NAME (wine64, or wine for 32 bits).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${GXSHPFIX_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GXSHPFIX_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${GXSHPFIX_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${GXSHPFIX_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The C++ runtime, winpthreads and zlib linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(ZLIB_USE_STATIC_LIBS ON)
# Debian 12 keeps the loaders in /usr/lib/wine, outside PATH.
find_program(GXSHPFIX_WINE NAMES ${GXSHPFIX_WINE_NAME} PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT GXSHPFIX_WINE)
  find_program(GXSHPFIX_WINE NAMES ${GXSHPFIX_WINE_NAME})
endif()
if(GXSHPFIX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${GXSHPFIX_WINE})
endif()
