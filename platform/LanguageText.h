// The text work behind the language's pick, the same on every system: which
// languages the environment asks for, which catalogue serves them, and the
// tag that a catalogue's header gives.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The languages the environment asks for, in gettext's order: the list in
// LANGUAGE (colon-separated), or else the locale, the first that is set of
// LC_ALL, LC_MESSAGES and LANG. Empty (English) while the locale is C or
// POSIX, or none is set: glibc ignores LANGUAGE then, as the messages of a
// program in the C locale are English. `variable` reads one (getenv).
std::vector<std::string>
LanguagesOfEnvironment(const std::function<const char*(const char*)>& variable);
// The first of `languages` that one of `catalogues` (their names: "de",
// "pt_BR") serves, as gettext looks: "de_AT.UTF-8@euro" takes a catalogue
// de_AT, or else de. Empty for English: none serves them, or the list names
// C or POSIX before any that has one.
std::string CatalogueFor(const std::vector<std::string>& languages,
                         const std::vector<std::string>& catalogues);
// The BCP 47 tag of a catalogue's header, from its Language field ("pt_BR"
// gives "pt-BR"); "en" for an empty header, the untranslated lines'.
std::string LanguageTag(const char* header);
