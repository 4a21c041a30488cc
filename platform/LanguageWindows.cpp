// Windows: the game speaks the language that the user's desktop is shown in
// (its display language), as Windows programs do; the locale's variables
// are Unix's and mean nothing here.
#include "LanguageWindows.h"

#include <windows.h>

#include "Language.h"

namespace {

// One ISO name of the locale, or empty.
std::string LocaleName(LCID locale, LCTYPE what) {
    char name[16];
    int length = GetLocaleInfoA(locale, what, name, int(sizeof name));
    return length > 1 ? std::string(name, size_t(length - 1)) : std::string();
}

} // namespace

std::vector<std::string> DisplayLanguages() {
    LCID locale = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
    std::string language = LocaleName(locale, LOCALE_SISO639LANGNAME);
    if (language.empty())
        return {};
    std::string country = LocaleName(locale, LOCALE_SISO3166CTRYNAME);
    return {country.empty() ? language : language + "_" + country};
}

void PickLanguage() {
    PickLanguageOf(DisplayLanguages());
}
