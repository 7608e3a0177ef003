#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/locale.h"

namespace gx {

namespace {
// The locale the environment names for LC_CTYPE, lower-cased; empty for none.
std::string namedLocale() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    std::string name(value);
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return name;
  }
  return "";
}
}  // namespace

bool localeIsUtf8() {
  // Where the name says it, no locale need be loaded: a name with a UTF-8
  // codeset is UTF-8, and none, C or POSIX is ASCII.
  const std::string named = namedLocale();
  if (named.find("utf-8") != std::string::npos || named.find("utf8") != std::string::npos) return true;
  if (named.empty() || named == "c" || named == "posix") return false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = ::nl_langinfo(CODESET);
    return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
  }
  // A locale that is not installed: the terminal is what its name says,
  // which did not say UTF-8.
  return false;
}

}  // namespace gx
