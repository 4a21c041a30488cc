// A screen reader's side of the game's window, in a process of its own, for
// tests/windows/screen-reader.sh.
//   reader_client listen TITLE   waits up to 20 s for the top-level window
//       named TITLE, then listens to its process as MSAA readers do: an
//       out-of-context WinEvent hook for name and live-region changes, then
//       AccessibleObjectFromEvent and get_accName. Prints "listening" once
//       the hook is set, then "line: TEXT" for each line read, until the
//       window goes. An event raised on a thread other than the window's is
//       followed by "thread: ..." saying which.
//   reader_client uia TITLE      reads the window's element through the flat
//       UI Automation API: prints "name: TEXT", "culture: 0xNNNN" (its
//       Culture, an LCID: 0x0407 is German, Germany) and "live: N" (its
//       LiveSetting).
//   reader_client provider TITLE prints UiaHasServerSideProvider for the
//       window (it stops the program under Wine 8).
//   reader_client ui-language    prints "ui-language: 0xNNNN", the user's
//       display language (GetUserDefaultUILanguage) as a program started
//       like this one sees it.
// Lines end in LF, in UTF-8.
#include <windows.h>
#include <oleacc.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Values from Microsoft's documentation of UI Automation.
const int nameProperty = 30005;
const int cultureProperty = 30015;
const int liveSettingProperty = 30135;

HWND FindGame(const char* title) {
    for (int i = 0; i < 200; i++) {
        HWND window = FindWindowA(nullptr, title);
        if (window)
            return window;
        Sleep(100);
    }
    std::fprintf(stderr, "reader_client: no window \"%s\" within 20 s\n", title);
    return nullptr;
}

std::string Narrow(const wchar_t* text, int length) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string narrow(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, &narrow[0], size, nullptr, nullptr);
    return narrow;
}

std::string Narrow(BSTR text) {
    return text ? Narrow(text, int(SysStringLen(text))) : std::string("(none)");
}

HWND game = nullptr;
DWORD gameWindowThread = 0;

// The game raises its events on the thread that owns its window: its join
// timer fires there, and its answers to a reader (the provider, the MSAA
// object) are made, used and given back there. Raised from any other thread,
// an event races the window's own handling of them.
void CheckThread(DWORD raisedOn) {
    if (raisedOn == gameWindowThread)
        return;
    std::printf("thread: raised on thread %lu, the window's is %lu\n",
                static_cast<unsigned long>(raisedOn), static_cast<unsigned long>(gameWindowThread));
    std::fflush(stdout);
}

void CALLBACK Heard(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child,
                    DWORD raisedOn, DWORD) {
    if (window != game || object != OBJID_CLIENT ||
        (event != EVENT_OBJECT_NAMECHANGE && event != EVENT_OBJECT_LIVEREGIONCHANGED))
        return;
    IAccessible* accessible = nullptr;
    VARIANT item;
    VariantInit(&item);
    if (FAILED(AccessibleObjectFromEvent(window, DWORD(object), DWORD(child), &accessible,
                                         &item))) {
        std::printf("error: AccessibleObjectFromEvent failed\n");
        std::fflush(stdout);
        return;
    }
    BSTR name = nullptr;
    HRESULT result = accessible->get_accName(item, &name);
    if (FAILED(result))
        std::printf("error: get_accName gave 0x%08lx\n", static_cast<unsigned long>(result));
    else
        std::printf("line: %s\n", Narrow(name).c_str());
    std::fflush(stdout);
    CheckThread(raisedOn);
    SysFreeString(name);
    VariantClear(&item);
    accessible->Release();
}

int Listen() {
    DWORD process = 0;
    gameWindowThread = GetWindowThreadProcessId(game, &process);
    // Wine 8 gives a hook with WINEVENT_SKIPOWNPROCESS no event: none is set.
    HWINEVENTHOOK hook =
        SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_LIVEREGIONCHANGED, nullptr, Heard,
                        process, 0, WINEVENT_OUTOFCONTEXT);
    if (!hook) {
        std::fprintf(stderr, "reader_client: SetWinEventHook failed\n");
        return 1;
    }
    std::printf("listening\n");
    std::fflush(stdout);
    SetTimer(nullptr, 0, 200, nullptr);
    MSG message;
    while (GetMessage(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER && !IsWindow(game))
            break;
        DispatchMessage(&message);
    }
    UnhookWinEvent(hook);
    return 0;
}

// The flat UI Automation API, from uiautomationcore.dll.
template <class Function> bool Take(const char* name, Function& function) {
    static HMODULE library = LoadLibraryW(L"uiautomationcore.dll");
    function = library ? reinterpret_cast<Function>(
                             reinterpret_cast<void*>(GetProcAddress(library, name)))
                       : nullptr;
    if (!function)
        std::fprintf(stderr, "reader_client: no %s in uiautomationcore.dll\n", name);
    return function != nullptr;
}

int ReadElement() {
    HRESULT(WINAPI * fromHandle)(HWND, void**);
    HRESULT(WINAPI * property)(void*, int, VARIANT*);
    BOOL(WINAPI * release)(void*);
    if (!Take("UiaNodeFromHandle", fromHandle) || !Take("UiaGetPropertyValue", property) ||
        !Take("UiaNodeRelease", release))
        return 1;
    void* node = nullptr;
    HRESULT result = fromHandle(game, &node);
    if (FAILED(result) || !node) {
        std::fprintf(stderr, "reader_client: UiaNodeFromHandle gave 0x%08lx\n",
                     static_cast<unsigned long>(result));
        return 1;
    }
    VARIANT value;
    VariantInit(&value);
    property(node, nameProperty, &value);
    std::printf("name: %s\n", value.vt == VT_BSTR ? Narrow(value.bstrVal).c_str() : "(none)");
    VariantClear(&value);
    property(node, cultureProperty, &value);
    if (value.vt == VT_I4)
        std::printf("culture: 0x%04lx\n", static_cast<unsigned long>(value.lVal));
    else
        std::printf("culture: (none)\n");
    VariantClear(&value);
    property(node, liveSettingProperty, &value);
    if (value.vt == VT_I4)
        std::printf("live: %ld\n", static_cast<long>(value.lVal));
    else
        std::printf("live: (none)\n");
    VariantClear(&value);
    release(node);
    return 0;
}

int HasProvider() {
    BOOL(WINAPI * has)(HWND);
    if (!Take("UiaHasServerSideProvider", has))
        return 1;
    std::printf("provider: %d\n", has(game) ? 1 : 0);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    if (argc == 2 && std::strcmp(argv[1], "ui-language") == 0) {
        std::printf("ui-language: 0x%04x\n", unsigned(GetUserDefaultUILanguage()));
        return 0;
    }
    if (argc != 3 || (std::strcmp(argv[1], "listen") != 0 && std::strcmp(argv[1], "uia") != 0 &&
                      std::strcmp(argv[1], "provider") != 0)) {
        std::fprintf(stderr, "usage: reader_client listen|uia|provider TITLE | ui-language\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    game = FindGame(argv[2]);
    if (!game)
        return 1;
    if (std::strcmp(argv[1], "listen") == 0)
        return Listen();
    return std::strcmp(argv[1], "uia") == 0 ? ReadElement() : HasProvider();
}
