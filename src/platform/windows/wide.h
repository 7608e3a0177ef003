#pragma once

// Text between the program's UTF-8 and Windows' UTF-16, and Windows' error
// codes in the file layer's terms. For the Windows side of the platform only.

#include <windows.h>

#include <string>

namespace gx::windows {

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& utf16);

// A Windows error code as an error code of the file layer: the errno value of
// the same meaning where the program tells them apart, else the code itself,
// marked, whose text fileErrorText takes from the system.
int fromWindows(DWORD code);

// The C runtime's descriptor as a Windows handle.
HANDLE handleOf(int fd);

// Whether the descriptor is a console. A standard stream is one or not for
// the whole run, and is asked once: every ask is a round trip to the
// console (under wine, to its server).
bool isConsole(int fd);

}  // namespace gx::windows
