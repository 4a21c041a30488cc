// Windows: the game speaks the user's display language. Run under Wine in a
// German locale (tests/platform/CMakeLists.txt), the display language is
// German, and so are the game's lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Language.h"
#include "LanguageWindows.h"

TEST(DisplayLanguage, IsTheUsersAndPicksItsCatalogue) {
    EXPECT_EQ(DisplayLanguages(), std::vector<std::string>{"de_DE"});
    PickLanguage();
    EXPECT_EQ(MessagesLanguage(), "de");
    EXPECT_STREQ(Translate("Your turn."), "Du bist dran.");
    EXPECT_STREQ(Translate("no message of the game"), "no message of the game");
}
