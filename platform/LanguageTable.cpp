// The look-up where the toolchain has no gettext (Windows, the browser): the
// catalogues that the build compiled into the program, found as gettext
// finds them.
#include <string>

#include "Language.h"
#include "LanguageCatalogue.h"
#include "LanguageText.h"

namespace {

MoCatalogue picked;
bool anyPicked = false;
// Made on first use: lines made before main (the game's words keep some)
// ask for it.
std::string& Tag() {
    static std::string tag = "en";
    return tag;
}

} // namespace

void FindCataloguesIn(const std::string&) {}

void PickLanguageOf(const std::vector<std::string>& languages) {
    std::vector<std::string> names;
    for (int i = 0; i < builtInCatalogueCount; i++)
        names.push_back(builtInCatalogues[i].name);
    std::string name = CatalogueFor(languages, names);
    anyPicked = false;
    Tag() = "en";
    for (int i = 0; i < builtInCatalogueCount; i++)
        if (name == builtInCatalogues[i].name &&
            picked.Open(builtInCatalogues[i].bytes, builtInCatalogues[i].size)) {
            anyPicked = true;
            Tag() = LanguageTag(picked.Header());
        }
}

const char* Translate(const char* message) {
    return anyPicked ? picked.Translate(message) : message;
}

const std::string& MessagesLanguage() {
    return Tag();
}
