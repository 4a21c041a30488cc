// Linux and the page: the language that the environment asks for, in
// gettext's order. The page sets LANGUAGE to the one it chose from the
// browser's languages before the program starts.
#include <cstdlib>

#include "Language.h"
#include "LanguageText.h"

void PickLanguage() {
    PickLanguageOf(LanguagesOfEnvironment([](const char* name) { return std::getenv(name); }));
}
