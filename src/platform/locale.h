#pragma once

namespace gx {

// Whether the locale's character set is UTF-8, by the environment when the
// C library cannot load the locale it names (LC_ALL, then LC_CTYPE, then LANG).
// Always on Windows, whose console shows every character of code page 437.
bool localeIsUtf8();

}  // namespace gx
