// The language a Windows user reads their desktop in.
#pragma once

#include <string>
#include <vector>

// The user's display language in gettext's form ("de_DE"), the language and
// the country that Windows names for it; empty where Windows names none.
std::vector<std::string> DisplayLanguages();
