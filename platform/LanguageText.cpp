// gettext's rules for the language, written out, so that the systems without
// gettext follow them too; and the game's own formatting of a line.
#include "LanguageText.h"

#include <cctype>
#include <cstring>

#include "Language.h"

namespace {

bool IsSet(const char* value) {
    return value && value[0] != '\0';
}

// The locale's name without its codeset and modifier: "de_AT.UTF-8@euro"
// gives "de_AT".
std::string WithoutCodeset(const std::string& name) {
    return name.substr(0, name.find_first_of(".@"));
}

// glibc's test, on the whole name: C.UTF-8 is a locale of its own, whose
// programs may speak other languages.
bool IsC(const std::string& name) {
    return name == "C" || name == "POSIX";
}

std::vector<std::string> Split(const std::string& list, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = list.find(separator, start);
        std::string part = list.substr(start, end - start);
        if (!part.empty())
            parts.push_back(part);
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

bool Has(const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& n : names)
        if (n == name)
            return true;
    return false;
}

} // namespace

std::vector<std::string>
LanguagesOfEnvironment(const std::function<const char*(const char*)>& variable) {
    std::string locale = "C";
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (IsSet(variable(name))) {
            locale = variable(name);
            break;
        }
    if (IsC(locale))
        return {};
    const char* language = variable("LANGUAGE");
    if (IsSet(language))
        return Split(language, ':');
    return {locale};
}

std::string CatalogueFor(const std::vector<std::string>& languages,
                         const std::vector<std::string>& catalogues) {
    for (const std::string& language : languages) {
        if (IsC(language))
            return "";
        std::string plain = WithoutCodeset(language);
        if (Has(catalogues, plain))
            return plain;
        std::string alone = plain.substr(0, plain.find('_'));
        if (Has(catalogues, alone))
            return alone;
    }
    return "";
}

std::string LanguageTag(const char* header) {
    const char* field = "Language:";
    const char* at = header;
    // The field starts the header or a line of it.
    while ((at = std::strstr(at, field)) && at != header && at[-1] != '\n')
        at += std::strlen(field);
    if (!at)
        return "en";
    at += std::strlen(field);
    std::string tag;
    for (; *at && *at != '\n'; at++)
        if (!std::isspace(static_cast<unsigned char>(*at)))
            tag += *at == '_' ? '-' : *at;
    return tag.empty() ? "en" : tag;
}

std::string Format(const char* pattern, std::initializer_list<FormatArg> args) {
    std::string out;
    size_t next = 0;
    for (const char* at = pattern; *at; at++) {
        if (*at != '%') {
            out += *at;
            continue;
        }
        if (at[1] == '%') {
            out += '%';
            at++;
            continue;
        }
        // %d, %s, or %N$d, %N$s: the argument's place, counted from 1.
        const char* end = at + 1;
        size_t place = 0;
        while (std::isdigit(static_cast<unsigned char>(*end)))
            place = place * 10 + size_t(*end++ - '0');
        bool positional = place > 0 && *end == '$';
        if (positional)
            end++;
        else if (end != at + 1) {
            out += *at; // a width or the like: not the game's, kept as written
            continue;
        }
        if (*end != 'd' && *end != 's') {
            out += *at;
            continue;
        }
        size_t index = positional ? place - 1 : next++;
        if (index >= args.size()) {
            out.append(at, end + 1);
        } else {
            out += args.begin()[index].text;
        }
        at = end;
    }
    return out;
}
