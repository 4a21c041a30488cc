// Opening and closing the game's window, and the line that says why it cannot open.
#include "Window.h"

#include <iterator>
#include <string>

#include "Desktop.h"
#include "Draw.h"
#include "Effects.h"
#include "Geometry.h"
#include "Icon.h"
#include "InputLatch.h"
#include "Language.h"
#include "Pages.h"
#include "ThreadProbe.h"

std::atomic<bool> closeRequested{false};

namespace {

// The window of the picture's size times k. A virtual screen twice the
// window's height leaves room for two video pages.
bool OpenWindow(int k) {
    int w = pictureWidth * k;
    int h = pictureHeight * k;
    return set_gfx_mode(GFX_AUTODETECT_WINDOWED, w, h, w, 2 * h) == 0 ||
           set_gfx_mode(GFX_AUTODETECT_WINDOWED, w, h, 0, 0) == 0;
}

// Docks and task bars pick the size that fits them best.
void SetWindowIcon() {
    const int sizes[] = {32, 48, 64, 128};
    BITMAP* icons[std::size(sizes)];
    for (size_t i = 0; i < std::size(sizes); i++)
        icons[i] = MakeIcon(sizes[i]);
    DesktopSetIcon(icons, int(std::size(icons)), IconClear());
    for (BITMAP* icon : icons)
        if (icon)
            destroy_bitmap(icon);
}

void CloseButton() {
    closeRequested = true;
}

// The failure line: the window's own steps, and those before it that the
// window does not need (the keyboard, the mouse, the timer).
// TRANSLATORS: %s says why, as in "kandrel: cannot open the window: no mouse".
const char* const cannotOpen = N_("kandrel: cannot open the window: %s");
const char* const cannotStart = N_("kandrel: cannot start: %s");

// Tells the player why the game cannot start, with the library's own reason
// when it has one (in its own words, English), or else the system's when it
// refuses a thread.
bool Fail(const char* cannot, const char* why) {
    std::string line = Format(_(cannot), {_(why)});
    if (allegro_error[0])
        line += std::string(" (") + allegro_error + ")";
    else if (const char* noThread = NoThreadReason())
        // TRANSLATORS: %s is the system's own reason, as in "Resource
        // temporarily unavailable".
        line += " (" + Format(_("cannot start a thread: %s"), {noThread}) + ")";
    DesktopFailure(line.c_str());
    return false;
}

} // namespace

bool StartUp(BITMAP*& temp) {
    temp = nullptr;
    if (allegro_init() != 0) {
        const char* noDisplay = DesktopNoDisplay();
        return Fail(cannotOpen, noDisplay ? noDisplay : N_("the graphics library cannot start"));
    }
    if (install_keyboard() != 0)
        return Fail(cannotStart, N_("no keyboard"));
    if (install_mouse() < 0)
        return Fail(cannotStart, N_("no mouse"));
    LatchInput();
    if (install_timer() != 0)
        return Fail(cannotStart, N_("no timer"));
    set_color_depth(32);
    scale = DesktopScale(pictureWidth, pictureHeight);
    bool open = OpenWindow(scale);
    if (!open && scale > 1) {
        scale = 1; // the enlarged window is a nicety; the plain one will do
        open = OpenWindow(scale);
    }
    if (!open)
        return Fail(cannotOpen, N_("no 560 x 480 window in 32-bit colour"));
    fieldWidth = pictureWidth;
    fieldHeight = pictureHeight;
    set_window_title("Kandrel");
    set_close_button_callback(CloseButton);
    DesktopSetUpWindow();
    SetWindowIcon();
    if (!MakePages()) {
        DestroyPages();
        return Fail(cannotOpen, N_("out of memory for the pages"));
    }
    if (!MakePicture()) {
        DestroyPages();
        return Fail(cannotOpen, N_("out of memory for the picture"));
    }
    temp = create_bitmap(pictureWidth, pictureHeight);
    if (!temp) {
        DestroyPages();
        DestroyPicture();
        return Fail(cannotOpen, N_("out of memory for the overlay"));
    }
    clear_to_color(temp, White());
    return true;
}

void ShutDown(Kandrel* game, BITMAP* temp) {
    DeleteTemp(); // the worker may still be writing into game
    delete game;
    DestroyPages();
    DestroyPicture();
    destroy_bitmap(temp);
    DeleteParticles();
}
