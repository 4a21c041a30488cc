// Linux: the game's pick of its language through glibc's gettext, from the
// real environment, with the catalogues the build compiled; and the
// program's own table (Windows', the page's) against gettext, message by
// message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "Language.h"
#include "LanguageCatalogue.h"
#include "LanguageText.h"

namespace {

const char* const localeVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

// The environment's language variables, put back after each test.
class GettextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FindCataloguesIn(KANDREL_CATALOGUES);
        for (const char* name : localeVariables) {
            const char* value = std::getenv(name);
            saved.push_back(value ? value : "");
            unsetenv(name);
        }
    }
    void TearDown() override {
        for (size_t i = 0; i < saved.size(); i++)
            setenv(localeVariables[i], saved[i].c_str(), 1);
        PickLanguageOf({});
    }
    std::vector<std::string> saved;
};

struct PickCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> variables;
    const char* language;
};

std::ostream& operator<<(std::ostream& out, const PickCase& c) {
    return out << c.name;
}

// This machine has generated no German locale, as is common: German must
// come all the same.
const PickCase pickCases[] = {
    {"NothingSet", {}, "en"},
    {"LangOfALocaleNotGenerated", {{"LANG", "de_DE.UTF-8"}}, "de"},
    {"LanguageInCUtf8", {{"LANGUAGE", "de"}, {"LANG", "C.UTF-8"}}, "de"},
    {"LanguageOverAnEnglishLang", {{"LANGUAGE", "de"}, {"LANG", "en_US.UTF-8"}}, "de"},
    {"LanguageIgnoredInC", {{"LANGUAGE", "de"}, {"LANG", "C"}}, "en"},
    {"AustrianTakesGerman", {{"LC_MESSAGES", "de_AT.UTF-8"}}, "de"},
    {"NoCatalogueForFrench", {{"LANGUAGE", "fr"}, {"LANG", "C.UTF-8"}}, "en"},
};

class GettextPick : public GettextTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(GettextPick, SpeaksTheLanguageAskedFor) {
    for (const auto& variable : GetParam().variables)
        setenv(variable.first, variable.second, 1);
    PickLanguage();
    EXPECT_EQ(MessagesLanguage(), GetParam().language);
    bool german = MessagesLanguage() == "de";
    EXPECT_STREQ(Translate("Your turn."), german ? "Du bist dran." : "Your turn.");
}

INSTANTIATE_TEST_SUITE_P(Language, GettextPick, ::testing::ValuesIn(pickCases),
                         [](const ::testing::TestParamInfo<PickCase>& info) {
                             return std::string(info.param.name);
                         });

// The game never sets LC_CTYPE, so the locale's character set is ASCII.
TEST_F(GettextTest, UmlautsComeWholeInTheCLocale) {
    PickLanguageOf({"de"});
    EXPECT_STREQ(Translate("Red taken back from column %d."), "Rot aus Spalte %d zur\xc3\xbc"
                                                              "ckgenommen.");
}

// Every message of each catalogue, as msgexec read it from the .po.
std::vector<std::string> MessagesOf(const std::string& name) {
    std::ifstream in(std::string(KANDREL_MESSAGE_LISTS) + "/" + name + ".messages",
                     std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> messages;
    for (size_t start = 0, end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
        messages.push_back(all.substr(start, end - start));
    return messages;
}

TEST_F(GettextTest, OwnTableGivesWhatGettextGives) {
    ASSERT_GT(builtInCatalogueCount, 0);
    for (int i = 0; i < builtInCatalogueCount; i++) {
        const BuiltInCatalogue& built = builtInCatalogues[i];
        SCOPED_TRACE(built.name);
        MoCatalogue own;
        ASSERT_TRUE(own.Open(built.bytes, built.size));
        PickLanguageOf({built.name});
        EXPECT_EQ(LanguageTag(own.Find("")), MessagesLanguage());
        std::vector<std::string> messages = MessagesOf(built.name);
        ASSERT_FALSE(messages.empty());
        for (const std::string& message : messages) {
            const char* found = own.Find(message.c_str());
            EXPECT_STREQ(found ? found : message.c_str(), Translate(message.c_str())) << message;
        }
        EXPECT_EQ(own.Find("no message of the game"), nullptr);
    }
}

} // namespace
