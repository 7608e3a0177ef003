#include "platform/locale.h"

namespace gx {

// A console window shows every character of code page 437: the program
// writes it UTF-16, from the UTF-8 that names are turned into.
bool localeIsUtf8() { return true; }

}  // namespace gx
