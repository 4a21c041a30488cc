// The words another program's window shows: its title, then the text of each
// of its visible controls, one a line in UTF-8. tests/windows/languages.sh
// reads the installer's pages with it under Wine, in the language Wine gives
// it, and with "next" has it press the page's default button, as Enter
// would, without a key to aim at the right window.
// Usage: window_texts.exe TITLE [next]
// Waits up to 20 s for a top-level window whose title starts with TITLE.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) {
        return "";
    }
    std::string bytes(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr, nullptr);
    bytes.resize(size - 1);
    return bytes;
}

// WM_GETTEXT asks the control itself, across the process boundary, where
// GetWindowText would give only what Windows keeps of a window's title.
std::string TextOf(HWND window) {
    wchar_t text[1024] = L"";
    SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                        2000, nullptr);
    return Utf8(text);
}

struct Search {
    std::string title;
    HWND found = nullptr;
};

BOOL CALLBACK FindByTitle(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    if (IsWindowVisible(window) && TextOf(window).rfind(search->title, 0) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK PrintControl(HWND control, LPARAM) {
    std::string text = TextOf(control);
    if (IsWindowVisible(control) && !text.empty()) {
        std::printf("%s\n", text.c_str());
    }
    return TRUE;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "next") != 0)) {
        std::fprintf(stderr, "usage: window_texts.exe TITLE [next]\n");
        return 2;
    }
    Search search{argv[1]};
    for (int tries = 0; tries < 200 && !search.found; ++tries) {
        EnumWindows(FindByTitle, reinterpret_cast<LPARAM>(&search));
        if (!search.found) {
            Sleep(100);
        }
    }
    if (!search.found) {
        std::fprintf(stderr, "no window \"%s\" within 20 s\n", argv[1]);
        return 1;
    }
    std::printf("%s\n", TextOf(search.found).c_str());
    EnumChildWindows(search.found, PrintControl, 0);
    std::fflush(stdout);
    if (argc == 3) {
        // The default button of a wizard's page (Next, Install) is IDOK.
        HWND button = GetDlgItem(search.found, IDOK);
        PostMessageW(search.found, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
    }
    return 0;
}
