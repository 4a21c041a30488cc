// What a desktop learns of the running game's window: the class that ties it
// to the desktop entry (StartupWMClass=Kandrel) and the icon that docks and task
// bars show. Read with xprop, as a desktop's own tools read it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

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

    // The pictures as numbers: width, height, then each pixel as ARGB, row by row.
    std::string words = Xprop(w, "-f _NET_WM_ICON 32x _NET_WM_ICON");
    std::vector<unsigned long> data;
    for (size_t at = words.find('='); at != std::string::npos; at = words.find(',', at + 1))
        data.push_back(std::strtoul(words.c_str() + at + 1, nullptr, 16));
    // Points of kandrel.svg, whose square is 128 units wide, at every size:
    // outside the rounded square, its black, a white grid line, the two discs.
    struct Point {
        double x, y;
        unsigned long argb;
    } points[] = {{1, 1, 0},
                  {22, 22, 0xff000000},
                  {36, 22, 0xffffffff},
                  {50, 106, 0xffff0000},
                  {78, 106, 0xff0000ff}};
    int pictures = 0;
    for (size_t at = 0; at + 2 < data.size(); at += 2 + data[at] * data[at + 1], pictures++) {
        unsigned long size = data[at];
        ASSERT_LE(at + 2 + size * size, data.size()) << "a picture of " << size << " is cut short";
        for (const Point& p : points) {
            unsigned long x = std::lround(p.x * size / 128), y = std::lround(p.y * size / 128);
            EXPECT_EQ(data[at + 2 + y * size + x], p.argb)
                << "size " << size << ", (" << p.x << ", " << p.y << ") of the picture";
        }
    }
    EXPECT_EQ(pictures, 4) << words.substr(0, 300);
}
