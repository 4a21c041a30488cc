// A UI Automation client, as Narrator and NVDA are: it takes the game's window
// element through CUIAutomation and prints the element's Name at each
// LiveRegionChanged event, "live: NAME", until the window goes. Prints
// "listening" once its handler is in place. Built with a MinGW that has the
// client interfaces (Debian 13's), by tests/windows/wine10.sh.
//   live_client TITLE
#include <windows.h>
#include <uiautomation.h>
#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

// Events arrive on UI Automation's own threads while main may be printing too, so each line is
// written and flushed under this lock.
std::mutex output;

// The format must hold exactly one %s. The flush lets a program reading through a pipe see each
// line at once, not when the buffer fills.
void Print(const char* format, const std::string& text) {
    std::lock_guard<std::mutex> guard(output);
    std::printf(format, text.c_str());
    std::fflush(stdout);
}

// Converts in two passes, the first only measuring. The length is passed explicitly, so size
// counts no terminator: "ä" is one UTF-16 unit and gives 2 bytes.
std::string Narrow(BSTR text) {
    if (!text)
        return "(none)";
    int length = int(SysStringLen(text));
    int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string narrow(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, &narrow[0], size, nullptr, nullptr);
    return narrow;
}

class Handler final : public IUIAutomationEventHandler {
public:
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is read once, from the decrement itself: after the delete the member is gone,
        // and another thread may change it in between.
        ULONG left = --references;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, __uuidof(IUIAutomationEventHandler))) {
            *object = static_cast<IUIAutomationEventHandler*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE HandleAutomationEvent(IUIAutomationElement* sender,
                                                    EVENTID id) override {
        if (id != UIA_LiveRegionChangedEventId || !sender)
            return S_OK;
        // Stays null if the element gives no name, which prints as "(none)"; SysFreeString accepts
        // null.
        BSTR name = nullptr;
        sender->get_CurrentName(&name);
        Print("live: %s\n", Narrow(name));
        SysFreeString(name);
        return S_OK;
    }

private:
    // Starts at 1 for the reference that main holds from new and gives back at the end.
    std::atomic<ULONG> references{1};
};

} // namespace

int main(int argc, char** argv) {
    // Text mode would turn each "\n" into CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
    if (argc != 2) {
        std::fprintf(stderr, "usage: live_client TITLE\n");
        return 2;
    }
    // Multithreaded, because main sleeps and pumps no messages, which a single-threaded apartment
    // would need for calls to come in.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    HWND window = nullptr;
    // 200 tries 100 ms apart make the 20 s of the message below.
    for (int i = 0; i < 200 && !window; i++) {
        window = FindWindowA(nullptr, argv[1]);
        if (!window)
            Sleep(100);
    }
    if (!window) {
        std::fprintf(stderr, "live_client: no window \"%s\" within 20 s\n", argv[1]);
        return 1;
    }
    IUIAutomation* automation = nullptr;
    HRESULT result = CoCreateInstance(__uuidof(CUIAutomation), nullptr, CLSCTX_INPROC_SERVER,
                                      __uuidof(IUIAutomation), reinterpret_cast<void**>(&automation));
    if (FAILED(result)) {
        std::fprintf(stderr, "live_client: no CUIAutomation (0x%08lx)\n",
                     static_cast<unsigned long>(result));
        return 1;
    }
    IUIAutomationElement* element = nullptr;
    result = automation->ElementFromHandle(window, &element);
    if (FAILED(result) || !element) {
        std::fprintf(stderr, "live_client: ElementFromHandle gave 0x%08lx\n",
                     static_cast<unsigned long>(result));
        return 1;
    }
    Handler* handler = new Handler;
    // TreeScope_Element limits the events to the window's own element, without its children.
    result = automation->AddAutomationEventHandler(UIA_LiveRegionChangedEventId, element,
                                                   TreeScope_Element, nullptr, handler);
    if (FAILED(result)) {
        std::fprintf(stderr, "live_client: AddAutomationEventHandler gave 0x%08lx\n",
                     static_cast<unsigned long>(result));
        return 1;
    }
    Print("%slistening\n", "");
    // The handler works meanwhile; the end is noticed up to 200 ms after the window goes.
    while (IsWindow(window))
        Sleep(200);
    // Unregisters first, so that main's reference is dropped only once no more events are wanted.
    automation->RemoveAllEventHandlers();
    handler->Release();
    element->Release();
    automation->Release();
    return 0;
}
