// What a desktop learns of the running game's window: the class that ties it
// to the desktop entry (StartupWMClass=Kandrel) and the icon that docks and task
// bars show. Read with xprop, as a desktop's own tools read it.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "GameWindow.h"

namespace {

// xprop's answer for one property of the game's window.
std::string Xprop(const GameWindow& w, const std::string& property) {
    std::string command = "xprop -display " + w.DisplayName() + " -id " +
                          std::to_string(w.TopWindow()) + " " + property + " 2>&1";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}

} // namespace

TEST(Identity, WindowCarriesTheGameClassAndItsIconAtEverySize) {
    GameWindow w;
    std::string why;
    ASSERT_TRUE(w.StartServer(&why)) << why;
    ASSERT_TRUE(w.OpenGame(KANDREL_PATH, 20, &why)) << why;

    EXPECT_EQ(Xprop(w, "WM_CLASS"), "WM_CLASS(STRING) = \"kandrel\", \"Kandrel\"\n");

    std::string icon = Xprop(w, "_NET_WM_ICON");
    // xprop heads each picture "Icon (W x H):".
    std::set<std::string> sizes;
    for (size_t at = icon.find("Icon ("); at != std::string::npos;
         at = icon.find("Icon (", at + 1)) {
        int width = 0, height = 0;
        if (std::sscanf(icon.c_str() + at, "Icon (%d x %d)", &width, &height) == 2)
            sizes.insert(std::to_string(width) + "x" + std::to_string(height));
    }
    EXPECT_EQ(sizes, (std::set<std::string>{"32x32", "48x48", "64x64", "128x128"}))
        << icon.substr(0, 300);
}
