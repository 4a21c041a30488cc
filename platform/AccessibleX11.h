// What a screen reader on a Linux desktop (Orca) hears of the game: the
// window as an accessible frame named Kandrel with the board in it, and the
// game's lines, through ATK and the AT-SPI bridge, with no toolkit. Called by
// DesktopX11.cpp on the game's thread; everything ATK and GLib does happens on
// a side thread of its own, so none of these calls waits for the bus.
#pragma once

// Once the window is open: starts the side thread, which looks for a screen
// reader's bus and, where accessibility is on, shows the game on it. Where no
// session bus is named (DBUS_SESSION_BUS_ADDRESS, or the user's bus in
// XDG_RUNTIME_DIR) and no accessibility bus either (AT_SPI_BUS_ADDRESS), it
// starts nothing at all. `display` names the X display of `window`, the
// game's top-level window, whose focus it watches on a connection of its own.
void AccessibleStart(const char* display, unsigned long window);
// Hands a copy of `line` to the side thread, which gives it to the screen
// reader as the board's new description, in `language` (a BCP 47 tag, "de"),
// the board's locale from then on; nothing while no bridge runs.
void AccessibleSay(const char* line, const char* language);
// Takes the game off the bus and ends the side thread; waits for it.
void AccessibleStop();
