# Cross-building the native 64-bit Windows console program with Debian's
# mingw-w64 tool chain (g++-mingw-w64-x86-64-posix):
#   cmake --preset windows
# The tests run under wine64, not the wine command, which starts the 32-bit
# loader once wine32 is installed.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(GXSHPFIX_MINGW x86_64-w64-mingw32)
set(GXSHPFIX_WINE_NAME wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
