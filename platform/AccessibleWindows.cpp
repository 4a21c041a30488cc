// The game's words for a screen reader on Windows.
//
// Readers listen in two ways, and the window speaks both:
// - UI Automation (Narrator only reads this; NVDA and JAWS prefer it where a
//   window offers it): the window answers WM_GETOBJECT for UiaRootObjectId
//   with a provider of its own, a Pane whose Name is the latest line, whose
//   Culture is that line's language and whose LiveSetting is Polite. Each
//   line then comes as a notification event (Windows 10 1709 and later) and
//   as a LiveRegionChanged event, which a reader speaks by the element's Name.
// - MSAA (older JAWS and NVDA set-ups): for OBJID_CLIENT the window answers
//   with the system's own object for its client area, whose accName is the
//   latest line, and each line comes as a name change of that object, the
//   object that has the focus. MSAA has no way to tell a text's language.
//
// Threads:
// - The game's thread calls AccessibleSay. The line is added to the pending
//   text under `lock`, a message is posted to the window, and it returns.
// - The library's window thread (it owns the window and runs its messages;
//   the library makes it a COM multithreaded apartment) answers WM_GETOBJECT,
//   makes the provider and the MSAA object there, and on the game's message
//   starts (or starts again) a 0.1 s timer. When the timer fires, no line has
//   come for 0.1 s: the pending text becomes the latest line, under `lock`,
//   and the window thread raises the events, in this order: the notification,
//   LiveRegionChanged, the MSAA name change. A disc and a quick reply are so
//   one line, since a reader speaks the latest.
// - Readers' questions (Name, accName, ...) come on COM's threads, at any
//   time: they read the latest line under `lock`.
// - At the end the game's thread asks the window thread, and waits for it, to
//   give the provider back (UiaReturnRawElementProvider with none, then
//   UiaDisconnectProvider) before the process ends.
//
// The UI Automation functions are taken from uiautomationcore.dll at the first
// question (GetProcAddress): the MinGW the game is built with has no import
// library for them, and UiaRaiseNotificationEvent is absent before Windows 10
// 1709 (and in older Wines). Where one is missing, its step is left out.
#include "AccessibleWindows.h"

#include <windows.h>
#include <oleacc.h>
#include <ole2.h>
#include <uiautomationcore.h>

#include <atomic>
#include <mutex>
#include <string>

namespace {

// The values of UI Automation that the game uses, from Microsoft's
// documentation of UI Automation (some are not in every MinGW's headers).
// (MinGW's uiautomationcoreapi.h does not compile as C++.)
const LONG rootObjectId = -25; // UiaRootObjectId
const PROPERTYID controlTypeProperty = 30003;
const PROPERTYID nameProperty = 30005;
const PROPERTYID cultureProperty = 30015;
const PROPERTYID liveSettingProperty = 30135;
const EVENTID liveRegionChangedEvent = 20024;
const long paneControlType = 50033;
const long livePolite = 1; // LiveSetting: Off 0, Polite 1, Assertive 2
const int notificationActionCompleted = 2; // NotificationKind
// NotificationProcessing: speak it soon, and only the latest of the game's.
const int notificationImportantMostRecent = 1;
// {d6dd68d1-86fd-4332-8666-9abedea2d24c}
const IID providerSimpleId = {
    0xd6dd68d1, 0x86fd, 0x4332, {0x86, 0x66, 0x9a, 0xbe, 0xde, 0xa2, 0xd2, 0x4c}};

// The game's own messages to its window, and its timer there.
const UINT sayMessage = WM_APP + 0x4b0;
const UINT closeMessage = WM_APP + 0x4b1;
const UINT_PTR joinTimer = 0x4b0;
const UINT joinMs = 100;

// uiautomationcore.dll's functions, loaded on the window thread at the first
// question a reader asks; null where absent.
struct Automation {
    bool loaded = false;
    HRESULT(WINAPI* hostFromHwnd)(HWND, IRawElementProviderSimple**) = nullptr;
    LRESULT(WINAPI* returnProvider)(HWND, WPARAM, LPARAM, IRawElementProviderSimple*) = nullptr;
    HRESULT(WINAPI* raiseEvent)(IRawElementProviderSimple*, EVENTID) = nullptr;
    HRESULT(WINAPI* raiseNotification)(IRawElementProviderSimple*, int, int, BSTR, BSTR) = nullptr;
    HRESULT(WINAPI* disconnect)(IRawElementProviderSimple*) = nullptr;
};

template <class Function> void Take(HMODULE library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

class Provider;
class ClientObject;

// Guards the fields below that more than one thread reads.
std::mutex lock;
std::string pending;         // said, not yet raised (game thread -> window thread)
std::string pendingLanguage; // the language of the latest line said
std::wstring latest;         // the latest line raised, what readers read
LCID latestCulture = 0;      // its language; 0 before the first, or where unknown
HWND window = nullptr;       // set once, on the game's thread
// The rest belongs to the window thread.
WNDPROC libraryProc = nullptr;
bool closed = false;
Automation automation;
Provider* provider = nullptr;
ClientObject* client = nullptr;

std::wstring Wide(const std::string& text) {
    if (text.empty())
        return {};
    int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), &wide[0], size);
    return wide;
}

// The latest line as a BSTR, or null before the first.
BSTR Latest() {
    std::lock_guard<std::mutex> guard(lock);
    return latest.empty() ? nullptr : SysAllocStringLen(latest.data(), UINT(latest.size()));
}

LCID Culture() {
    std::lock_guard<std::mutex> guard(lock);
    return latestCulture;
}

// UI Automation's culture is an LCID. A language alone ("de") gives the
// country where it is mostly spoken (de-DE): Windows 7 and later give neutral
// LCIDs only when asked to.
LCID CultureOf(const std::string& language) {
    return language.empty() ? 0 : LocaleNameToLCID(Wide(language).c_str(), 0);
}

// The game's window to UI Automation: a Pane (JAWS is said not to read a
// Custom element) named by the latest line, in its language; the rest (its
// place, its window handle, which NVDA needs before it speaks a notification)
// comes from the system's host provider for the window.
class Provider final : public IRawElementProviderSimple {
public:
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --references;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, providerSimpleId)) {
            *object = static_cast<IRawElementProviderSimple*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* options) override {
        if (!options)
            return E_POINTER;
        *options = ProviderOptions_ServerSideProvider;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID, IUnknown** pattern) override {
        if (!pattern)
            return E_POINTER;
        *pattern = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID id, VARIANT* value) override {
        if (!value)
            return E_POINTER;
        VariantInit(value);
        if (id == nameProperty) {
            BSTR name = Latest();
            if (name) {
                value->vt = VT_BSTR;
                value->bstrVal = name;
            }
        } else if (id == cultureProperty) {
            LCID culture = Culture();
            if (culture) {
                value->vt = VT_I4;
                value->lVal = LONG(culture);
            }
        } else if (id == controlTypeProperty) {
            value->vt = VT_I4;
            value->lVal = paneControlType;
        } else if (id == liveSettingProperty) {
            value->vt = VT_I4;
            value->lVal = livePolite;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** host) override {
        if (!host)
            return E_POINTER;
        *host = nullptr;
        return automation.hostFromHwnd ? automation.hostFromHwnd(window, host) : S_OK;
    }

private:
    std::atomic<ULONG> references{1};
};

// The window's client area to MSAA: the system's own object for it, but for
// its name, which is the latest line.
class ClientObject final : public IAccessible {
public:
    explicit ClientObject(IAccessible* standard) : standard(standard) {}
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --references;
        if (left == 0) {
            standard->Release();
            delete this;
        }
        return left;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDispatch) ||
            IsEqualIID(id, IID_IAccessible)) {
            *object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        // IOleWindow, IEnumVARIANT and the like: the system object's own.
        return standard->QueryInterface(id, object);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        return standard->GetTypeInfoCount(count);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
        return standard->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID id, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override {
        return standard->GetIDsOfNames(id, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID id, LCID locale, WORD flags,
                                     DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                     UINT* badArgument) override {
        return standard->Invoke(member, id, locale, flags, parameters, result, exception,
                                badArgument);
    }
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return standard->get_accParent(parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        return standard->get_accChildCount(count);
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        return standard->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        if (name && child.vt == VT_I4 && child.lVal == CHILDID_SELF) {
            *name = Latest();
            if (*name)
                return S_OK;
        }
        return standard->get_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return standard->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        return standard->get_accDescription(child, description);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        return standard->get_accRole(child, role);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        return standard->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return standard->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
        return standard->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return standard->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        return standard->get_accFocus(focus);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        return standard->get_accSelection(selection);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return standard->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
        return standard->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                          VARIANT child) override {
        return standard->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        return standard->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
        return standard->accHitTest(x, y, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return standard->accDoDefaultAction(child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    std::atomic<ULONG> references{1};
    IAccessible* const standard;
};

// Window thread.
void LoadAutomation() {
    if (automation.loaded)
        return;
    automation.loaded = true;
    HMODULE library = LoadLibraryW(L"uiautomationcore.dll");
    if (!library)
        return;
    Take(library, "UiaHostProviderFromHwnd", automation.hostFromHwnd);
    Take(library, "UiaReturnRawElementProvider", automation.returnProvider);
    Take(library, "UiaRaiseAutomationEvent", automation.raiseEvent);
    Take(library, "UiaRaiseNotificationEvent", automation.raiseNotification);
    Take(library, "UiaDisconnectProvider", automation.disconnect);
}

// Window thread: the pending text becomes the latest line, and readers hear it.
void Raise(HWND hwnd) {
    {
        std::lock_guard<std::mutex> guard(lock);
        if (pending.empty())
            return;
        latest = Wide(pending);
        pending.clear();
        latestCulture = CultureOf(pendingLanguage);
    }
    if (provider) {
        if (automation.raiseNotification) {
            BSTR text = Latest();
            BSTR activity = SysAllocString(L"Kandrel");
            automation.raiseNotification(provider, notificationActionCompleted,
                                         notificationImportantMostRecent, text, activity);
            SysFreeString(activity);
            SysFreeString(text);
        }
        if (automation.raiseEvent)
            automation.raiseEvent(provider, liveRegionChangedEvent);
    }
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, hwnd, OBJID_CLIENT, CHILDID_SELF);
}

// Window thread: no reader gets the provider any more, and those that hold it
// are let go.
void GiveBack(HWND hwnd) {
    if (closed)
        return;
    closed = true;
    KillTimer(hwnd, joinTimer);
    if (provider) {
        if (automation.returnProvider)
            automation.returnProvider(hwnd, 0, 0, nullptr);
        if (automation.disconnect)
            automation.disconnect(provider);
        provider->Release();
        provider = nullptr;
    }
}

// Window thread: answers a reader's question for the window's object, or 0
// when the library's own answer stands.
LRESULT Answer(HWND hwnd, WPARAM wparam, LPARAM lparam) {
    LONG object = LONG(DWORD(lparam));
    if (object == rootObjectId) {
        LoadAutomation();
        if (!automation.returnProvider)
            return 0;
        if (!provider)
            provider = new Provider;
        return automation.returnProvider(hwnd, wparam, lparam, provider);
    }
    if (object == LONG(OBJID_CLIENT)) {
        if (!client) {
            IAccessible* standard = nullptr;
            if (FAILED(CreateStdAccessibleObject(hwnd, OBJID_CLIENT, IID_IAccessible,
                                                 reinterpret_cast<void**>(&standard))))
                return 0;
            client = new ClientObject(standard);
        }
        return LresultFromObject(IID_IAccessible, wparam, client);
    }
    return 0;
}

// The window's procedure, ahead of the library's; window thread.
LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case sayMessage:
        if (!closed)
            SetTimer(hwnd, joinTimer, joinMs, nullptr);
        return 0;
    case WM_TIMER:
        if (wparam != joinTimer)
            break;
        KillTimer(hwnd, joinTimer);
        Raise(hwnd);
        return 0;
    case WM_GETOBJECT:
        if (!closed) {
            LRESULT answer = Answer(hwnd, wparam, lparam);
            if (answer)
                return answer;
        }
        break;
    case closeMessage:
        GiveBack(hwnd);
        return 0;
    case WM_DESTROY:
        GiveBack(hwnd);
        break;
    }
    return CallWindowProc(libraryProc, hwnd, message, wparam, lparam);
}

} // namespace

void AccessibleOpen(void* handle) {
    HWND hwnd = static_cast<HWND>(handle);
    if (!hwnd)
        return;
    // The library's window thread only reads libraryProc once the new
    // procedure is in place, and that follows this store.
    libraryProc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(hwnd, GWLP_WNDPROC));
    SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WindowProc));
    bool said;
    {
        std::lock_guard<std::mutex> guard(lock);
        window = hwnd;
        said = !pending.empty();
    }
    if (said)
        PostMessage(hwnd, sayMessage, 0, 0);
}

void AccessibleSay(const char* line, const char* language) {
    HWND hwnd;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!pending.empty())
            pending += ' ';
        pending += line;
        pendingLanguage = language ? language : "";
        hwnd = window;
    }
    if (hwnd)
        PostMessage(hwnd, sayMessage, 0, 0);
}

void AccessibleClose() {
    HWND hwnd;
    {
        std::lock_guard<std::mutex> guard(lock);
        hwnd = window;
    }
    // A window thread that no longer answers is not waited for long.
    if (hwnd)
        SendMessageTimeout(hwnd, closeMessage, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, 1000, nullptr);
}
