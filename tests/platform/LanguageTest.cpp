// The language's pick, as gettext makes it: which languages the environment
// asks for, in gettext's order, and which catalogue serves them; the tag a
// catalogue's header gives; the game's own formatting of a line, the same on
// every system; and a compiled catalogue read without gettext.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "Language.h"
#include "LanguageCatalogue.h"
#include "LanguageText.h"

namespace {

// One environment and the languages it asks for, in order of preference. A variable missing from
// the map is unset, while one mapped to "" is set but empty; the table has cases of both, and both
// must read as unset.
struct EnvironmentCase {
    const char* name;
    std::map<std::string, std::string> variables;
    std::vector<std::string> languages;
};

// GoogleTest prints a parameter through this operator, so a failing case shows its name.
std::ostream& operator<<(std::ostream& out, const EnvironmentCase& c) {
    return out << c.name;
}

const EnvironmentCase environmentCases[] = {
    {"NothingSetIsEnglish", {}, {}},
    {"Lang", {{"LANG", "de_DE.UTF-8"}}, {"de_DE.UTF-8"}},
    {"LanguageOverLang", {{"LANGUAGE", "de"}, {"LANG", "en_US.UTF-8"}}, {"de"}},
    {"LanguageOverLcAll", {{"LANGUAGE", "de"}, {"LC_ALL", "fr_FR.UTF-8"}}, {"de"}},
    {"LanguageIsAList", {{"LANGUAGE", "fr:de_AT:en"}, {"LANG", "C.UTF-8"}}, {"fr", "de_AT", "en"}},
    {"EmptyPartsOfTheListAreSkipped",
     {{"LANGUAGE", ":de::en:"}, {"LANG", "C.UTF-8"}},
     {"de", "en"}},
    {"LcAllOverLcMessages",
     {{"LC_ALL", "de_AT.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}, {"LANG", "en_US.UTF-8"}},
     {"de_AT.UTF-8"}},
    {"LcMessagesOverLang",
     {{"LC_MESSAGES", "de_CH.UTF-8"}, {"LANG", "en_US.UTF-8"}},
     {"de_CH.UTF-8"}},
    {"AnEmptyVariableIsUnset", {{"LC_ALL", ""}, {"LANG", "de_DE.UTF-8"}}, {"de_DE.UTF-8"}},
    {"EmptyLanguageIsUnset", {{"LANGUAGE", ""}, {"LANG", "de_DE.UTF-8"}}, {"de_DE.UTF-8"}},
    // glibc reads LANGUAGE only while the locale is not C.
    {"LanguageWithoutALocaleIsIgnored", {{"LANGUAGE", "de"}}, {}},
    {"LanguageInTheCLocaleIsIgnored", {{"LANGUAGE", "de"}, {"LANG", "C"}}, {}},
    {"LanguageInThePosixLocaleIsIgnored", {{"LANGUAGE", "de"}, {"LC_ALL", "POSIX"}}, {}},
    {"CUtf8IsNotC", {{"LANGUAGE", "de"}, {"LANG", "C.UTF-8"}}, {"de"}},
    {"CUtf8AloneNamesNoLanguage", {{"LANG", "C.UTF-8"}}, {"C.UTF-8"}},
    {"LcAllCHidesAGermanLang", {{"LC_ALL", "C"}, {"LANG", "de_DE.UTF-8"}}, {}},
};

class EnvironmentTable : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(EnvironmentTable, AsksForTheseLanguages) {
    const EnvironmentCase& c = GetParam();
    // Answers as getenv does: null for a variable that is not there, otherwise its text. The
    // pointer leads into the case's own map, which outlives the call.
    auto variable = [&](const char* name) -> const char* {
        auto found = c.variables.find(name);
        return found == c.variables.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(LanguagesOfEnvironment(variable), c.languages);
}

INSTANTIATE_TEST_SUITE_P(Language, EnvironmentTable, ::testing::ValuesIn(environmentCases),
                         [](const ::testing::TestParamInfo<EnvironmentCase>& info) {
                             // GoogleTest takes only letters, digits and underscores here, and
                             // each name once per table, so a new case needs a unique name without
                             // spaces or hyphens.
                             return std::string(info.param.name);
                         });

struct CatalogueCase {
    const char* name;
    std::vector<std::string> languages;
    const char* catalogue; // "" for English
};

std::ostream& operator<<(std::ostream& out, const CatalogueCase& c) {
    return out << c.name;
}

// The catalogues of a tree with German, Austrian German and Brazilian Portuguese.
const std::vector<std::string> catalogues = {"de", "de_AT", "pt_BR"};

// Every case is matched against the three catalogues above. For "de_DE.UTF-8" the codeset is
// dropped, "de_DE" has no catalogue, and so "de" serves. The order of the languages decides before
// anything else: "pt_BR.UTF-8" wins over the "de" after it.
const CatalogueCase catalogueCases[] = {
    {"None", {}, ""},
    {"TheLanguageItself", {"de"}, "de"},
    {"ARegionWithoutItsOwnTakesTheLanguage", {"de_DE.UTF-8"}, "de"},
    {"ARegionWithItsOwn", {"de_AT.UTF-8"}, "de_AT"},
    {"CodesetAndModifierDoNotCount", {"de_AT@euro"}, "de_AT"},
    {"TheFirstThatHasOne", {"fr_FR", "it", "pt_BR.UTF-8", "de"}, "pt_BR"},
    {"ALanguageDoesNotTakeARegionsCatalogue", {"pt"}, ""},
    {"CEndsTheList", {"fr", "C", "de"}, ""},
    {"CUtf8IsNoCatalogue", {"C.UTF-8", "de"}, "de"},
    {"NoneServesAny", {"fr_FR.UTF-8", "en"}, ""},
};

class CatalogueTable : public ::testing::TestWithParam<CatalogueCase> {};

TEST_P(CatalogueTable, ServesThem) {
    EXPECT_EQ(CatalogueFor(GetParam().languages, catalogues), GetParam().catalogue);
}

INSTANTIATE_TEST_SUITE_P(Language, CatalogueTable, ::testing::ValuesIn(catalogueCases),
                         [](const ::testing::TestParamInfo<CatalogueCase>& info) {
                             return std::string(info.param.name);
                         });

// The field counts only at the start of a line, so neither "Language-Team" nor "X-Old-Language"
// may be taken for it. The underscore of "pt_BR" becomes a hyphen, the last line may lack its
// newline, and a missing or empty field gives "en".
TEST(LanguageTag, ComesFromTheLanguageField) {
    const struct {
        const char* header;
        const char* tag;
    } cases[] = {
        {"", "en"},
        {"Project-Id-Version: kandrel\nLanguage: de\nMIME-Version: 1.0\n", "de"},
        {"Language: pt_BR\n", "pt-BR"},
        {"Language-Team: German\nLanguage: \n", "en"},
        {"Language-Team: German\n", "en"},
        {"X-Old-Language: fr\nLanguage: de_AT", "de-AT"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LanguageTag(c.header), c.tag) << c.header;
}

struct FormatCase {
    const char* pattern;
    std::string text;
};

// All patterns get the same arguments: 4, 1 and "rot". A plain place takes the next argument in
// turn, and a numbered one such as %2$d takes the second, here 1. A place with no argument left,
// or in a form Format does not know, stays in the text as written.
TEST(Format, FillsThePlacesInAnyOrder) {
    const FormatCase cases[] = {
        {"Red in column %d, row %d.", "Red in column 4, row 1."},
        {"Rot in Reihe %2$d, Spalte %1$d.", "Rot in Reihe 1, Spalte 4."},
        {"Spalte %1$d: %3$s.", "Spalte 4: rot."},
        {"%1$d%%", "4%"},
        {"no places", "no places"},
        {"%s, %s, %s, %s", "4, 1, rot, %s"},
        {"%4$d is not there", "%4$d is not there"},
        {"%12$s", "%12$s"},
        {"%5d and %x stay", "%5d and %x stay"},
        {"ends in %", "ends in %"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(Format(c.pattern, {4, 1, "rot"}), c.text) << c.pattern;
}

// A .mo of two messages, as msgfmt writes it on a little-endian machine:
// the header, then the originals' table, the translations' table, and the
// strings, sorted by strcmp.
std::vector<unsigned char> TwoMessages() {
    std::vector<unsigned char> mo;
    // Appends the low byte first whatever the machine's own order: 28 becomes 1c 00 00 00.
    auto word = [&](uint32_t w) {
        for (int i = 0; i < 4; i++)
            mo.push_back((unsigned char)(w >> (8 * i)));
    };
    const char* originals[] = {"", "Your turn."};
    const char* translations[] = {"Language: de\n", "Du bist dran."};
    // The magic number of a .mo, then the format's revision, 0, and the number of messages, 2.
    word(0x950412de);
    word(0);
    word(2);
    // The header is seven words of 4 bytes, so the first table starts at 28. Each table has two
    // entries of 8 bytes, which puts the second at 44 and the strings at 60.
    word(28);      // originals
    word(28 + 16); // translations
    // Size and offset of the hash table, which the format lets a file leave out.
    word(0);
    word(0);
    uint32_t at = 28 + 32;
    for (const char* const* table : {originals, translations})
        for (int i = 0; i < 2; i++) {
            // The length leaves out the closing NUL, but the next offset must step over it. The
            // strings land at 60, 61, 72 and 86, and the whole is 100 bytes.
            word(uint32_t(std::strlen(table[i])));
            word(at);
            at += uint32_t(std::strlen(table[i]) + 1);
        }
    // The strings must follow in the same order as the loop above gave out their offsets.
    for (const char* const* table : {originals, translations})
        for (int i = 0; i < 2; i++)
            mo.insert(mo.end(), table[i], table[i] + std::strlen(table[i]) + 1);
    return mo;
}

TEST(MoCatalogue, FindsEachMessageAndOnlyThose) {
    std::vector<unsigned char> mo = TwoMessages();
    MoCatalogue catalogue;
    ASSERT_TRUE(catalogue.Open(mo.data(), mo.size()));
    EXPECT_STREQ(catalogue.Find("Your turn."), "Du bist dran.");
    EXPECT_STREQ(catalogue.Find(""), "Language: de\n");
    // A mere prefix of a message must not match, and "Zzz" sorts after both messages, so the
    // search runs off the table's end.
    EXPECT_EQ(catalogue.Find("Your turn"), nullptr);
    EXPECT_EQ(catalogue.Find("Zzz"), nullptr);
}

// Bytes that are not a whole catalogue give none, and no read outside them.
TEST(MoCatalogue, RefusesBrokenBytes) {
    std::vector<unsigned char> good = TwoMessages();
    // Twenty bytes end inside the 28-byte header. Cutting 5 of the 100 bytes takes the end of the
    // last string, "Du bist dran.", and leaves both tables whole.
    std::vector<unsigned char> badMagic = good, shortHeader(good.begin(), good.begin() + 20),
                               cut(good.begin(), good.end() - 5), hugeCount = good;
    badMagic[0] = 0;
    // Bytes 8 to 11 hold the count, low byte first, so it becomes 0x7f0000ff, and tables of that
    // many entries cannot fit in 100 bytes.
    hugeCount[8] = 0xff;
    hugeCount[11] = 0x7f;
    MoCatalogue catalogue;
    EXPECT_FALSE(catalogue.Open(badMagic.data(), badMagic.size()));
    EXPECT_FALSE(catalogue.Open(shortHeader.data(), shortHeader.size()));
    EXPECT_FALSE(catalogue.Open(hugeCount.data(), hugeCount.size()));
    // The tables are whole, a string is not: that message is not found.
    ASSERT_TRUE(catalogue.Open(cut.data(), cut.size()));
    EXPECT_EQ(catalogue.Find("Your turn."), nullptr);
    EXPECT_EQ(catalogue.Find("nothing"), nullptr);
}

// Every po/*.po is built into the program's own table, under its name.
TEST(BuiltInCatalogues, HoldGerman) {
    // The loop alone would also pass on an empty table or one without German; the flag rules that
    // out.
    bool german = false;
    for (int i = 0; i < builtInCatalogueCount; i++) {
        MoCatalogue catalogue;
        ASSERT_TRUE(catalogue.Open(builtInCatalogues[i].bytes, builtInCatalogues[i].size))
            << builtInCatalogues[i].name;
        if (std::string(builtInCatalogues[i].name) == "de") {
            german = true;
            EXPECT_EQ(LanguageTag(catalogue.Find("")), "de");
        }
    }
    EXPECT_TRUE(german);
}

} // namespace
