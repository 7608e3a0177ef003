# Cross-building the 32-bit Windows console program with Debian's mingw-w64
# tool chain (g++-mingw-w64-i686-posix): it runs on 32-bit Windows, whose
# DOS support runs the game itself, and on 64-bit Windows alike.
#   cmake --preset windows32
# The tests run under 32-bit wine (wine32:i386's /usr/lib/wine/wine).
set(CMAKE_SYSTEM_PROCESSOR x86)
set(GXSHPFIX_MINGW i686-w64-mingw32)
set(GXSHPFIX_WINE_NAME wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
