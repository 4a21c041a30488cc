// The language of the game's lines: the one the player's system asks for,
// where po/ holds a catalogue of it, or else English, the lines as the
// sources write them. main picks it first thing, before any thread starts
// (PickLanguage); from then on any thread may translate. Every line the game
// says or prints goes through _("..."), gettext's own name, so that
// xgettext finds it (scripts/po.sh); N_("...") marks one that is translated
// later. One look-up per system: glibc's gettext on Linux
// (LanguageGettext.cpp), the program's own table of the catalogues where the
// toolchain has no gettext (LanguageTable.cpp: Windows, the browser).
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

// Picks the language the system asks for: on Linux and on the page gettext's
// order of LANGUAGE, LC_ALL, LC_MESSAGES and LANG (LanguageEnvironment.cpp),
// on Windows the user's display language (LanguageWindows.cpp).
void PickLanguage();
// Picks the first of `languages` (gettext's names: "de_AT.UTF-8", "de";
// "C" ends the list) that has a catalogue, English when none has. Tests call
// it with their own.
void PickLanguageOf(const std::vector<std::string>& languages);
// Where the look-up finds the compiled catalogues (LANG/LC_MESSAGES/
// kandrel.mo), for a program that does not live where the game does (the
// tests). The game finds them beside itself, in ../share/locale from its
// folder. The own table carries its catalogues inside the program and needs
// none.
void FindCataloguesIn(const std::string& folder);
// `message` in the picked language, or `message` itself where that has none.
const char* Translate(const char* message);
// The language of the lines Translate gives, as a BCP 47 tag from the
// picked catalogue's Language header ("de"), "en" while none is picked.
const std::string& MessagesLanguage();

#define _(message) Translate(message)
#define N_(message) message

// One argument of Format: a number or a text.
struct FormatArg {
    FormatArg(int number) : text(std::to_string(number)) {}
    FormatArg(const char* words) : text(words) {}
    FormatArg(const std::string& words) : text(words) {}
    std::string text;
};

// `pattern` with its directives replaced by the arguments, the same on every
// system: %d and %s take the next argument, %N$d and %N$s the Nth (a
// translation may put them in another order), %% is a percent sign. A
// directive without its argument stays as it is.
std::string Format(const char* pattern, std::initializer_list<FormatArg> args);
