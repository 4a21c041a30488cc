// The look-up on Linux: glibc's gettext, with the catalogues that the build
// compiled into share/locale beside the program (the build tree's and the
// installed program's alike), whatever folder the program was installed to.
// Two things of glibc's stand in the way of gettext's own order, and are
// met here:
// - It reads LANGUAGE only while the locale is not "C", and the locale is "C"
//   whenever the player's locale (LANG=de_DE.UTF-8, say) is not generated on
//   the system, which is common. Here the messages' locale is the player's
//   where it exists, or else C.UTF-8, and LANGUAGE, in the game's own
//   environment, names the languages in gettext's order. Newer glibc (Debian
//   13's) takes C.UTF-8 for "C" too: where gettext then finds no catalogue
//   for the language picked, the game reads that catalogue itself, with the
//   look-up that Windows and the page use.
// - It converts the lines to the locale's character set, which in the C
//   locale has no umlauts: here they come as UTF-8, which the game's lines
//   are everywhere.
#include <dirent.h>
#include <libintl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "Language.h"
#include "LanguageCatalogue.h"
#include "LanguageText.h"

namespace {

const char* const domain = "kandrel";
std::string folder;
// Made on first use: lines made before main (the game's words keep some)
// ask for it.
std::string& Tag() {
    static std::string tag = "en";
    return tag;
}

// share/locale beside the folder that holds the program.
std::string FolderBesideProgram() {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "";
    std::string program(path, size_t(length));
    return program.substr(0, program.rfind('/')) + "/../share/locale";
}

// The catalogue read by the game itself, where gettext gave none.
std::vector<unsigned char> ownBytes;
MoCatalogue own;
bool ownPicked = false;

std::string CatalogueFile(const std::string& name) {
    return folder + "/" + name + "/LC_MESSAGES/" + domain + ".mo";
}

// The languages that have a compiled catalogue in the folder.
std::vector<std::string> CataloguesInFolder() {
    std::vector<std::string> names;
    DIR* entries = opendir(folder.c_str());
    if (!entries)
        return names;
    while (const dirent* entry = readdir(entries)) {
        std::string name = entry->d_name;
        if (name[0] != '.' && std::ifstream(CatalogueFile(name)).good())
            names.push_back(name);
    }
    closedir(entries);
    return names;
}

// Reads the catalogue that gettext's order picks from `languages`; false
// where none serves them or its file is not a whole catalogue.
bool ReadOwnCatalogue(const std::vector<std::string>& languages) {
    std::string name = CatalogueFor(languages, CataloguesInFolder());
    if (name.empty())
        return false;
    std::ifstream in(CatalogueFile(name), std::ios::binary);
    ownBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return own.Open(ownBytes.data(), ownBytes.size());
}

std::string Joined(const std::vector<std::string>& languages) {
    std::string list;
    for (const std::string& language : languages)
        list += (list.empty() ? "" : ":") + language;
    return list;
}

} // namespace

void FindCataloguesIn(const std::string& catalogues) {
    folder = catalogues;
}

void PickLanguageOf(const std::vector<std::string>& languages) {
    const char* messages = std::setlocale(LC_MESSAGES, "");
    if (!messages || std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0)
        std::setlocale(LC_MESSAGES, "C.UTF-8");
    // An empty list is English: "C" ends gettext's search at once.
    std::string list = Joined(languages);
    setenv("LANGUAGE", list.empty() ? "C" : list.c_str(), 1);
    if (folder.empty())
        folder = FolderBesideProgram();
    bindtextdomain(domain, folder.c_str());
    bind_textdomain_codeset(domain, "UTF-8");
    Tag() = LanguageTag(dgettext(domain, ""));
    ownPicked = Tag() == "en" && ReadOwnCatalogue(languages);
    if (ownPicked)
        Tag() = LanguageTag(own.Header());
}

const char* Translate(const char* message) {
    return ownPicked ? own.Translate(message) : dgettext(domain, message);
}

const std::string& MessagesLanguage() {
    return Tag();
}
