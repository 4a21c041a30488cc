// The game's words for a screen reader on Windows (NVDA, JAWS, Narrator),
// through both of the system's interfaces for them: UI Automation and MSAA.
// The game's window answers their questions about it (its name is the latest
// line) and tells them each time a new line is there. Nothing of it runs
// while no reader asks: the window's answers are made at a reader's first
// question, and the UI Automation library is loaded then.
#pragma once

// Once the game's window is open, on the game's thread: from now on the window
// (its HWND; the library's headers declare HWND in a way of their own, hence
// void*) answers screen readers. Lines said before are kept for it.
void AccessibleOpen(void* window);
// On the game's thread; returns at once and keeps no pointer into `line` or
// `language` (a BCP 47 tag, "de"), which becomes the element's culture.
void AccessibleSay(const char* line, const char* language);
// On the game's thread, before the process ends: the window gives back what it
// handed to UI Automation, so that no reader holds on to a provider that goes.
void AccessibleClose();
