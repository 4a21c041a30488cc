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
std::string tag = "en";

} // namespace

void FindCataloguesIn(const std::string&) {}

void PickLanguageOf(const std::vector<std::string>& languages) {
    std::vector<std::string> names;
    for (int i = 0; i < builtInCatalogueCount; i++)
        names.push_back(builtInCatalogues[i].name);
    std::string name = CatalogueFor(languages, names);
    anyPicked = false;
    tag = "en";
    for (int i = 0; i < builtInCatalogueCount; i++)
        if (name == builtInCatalogues[i].name &&
            picked.Open(builtInCatalogues[i].bytes, builtInCatalogues[i].size)) {
            anyPicked = true;
            const char* header = picked.Find("");
            tag = LanguageTag(header ? header : "");
        }
}

const char* Translate(const char* message) {
    const char* translation = anyPicked ? picked.Find(message) : nullptr;
    // gettext's rule: an empty translation is none.
    return translation && translation[0] ? translation : message;
}

const std::string& MessagesLanguage() {
    return tag;
}
