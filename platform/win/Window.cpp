// Handles, classes, creation and destruction, window data and the window tree.

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/win/Backend.h"
#include "platform/win/Caret.h"
#include "platform/win/Dialog.h"
#include "platform/win/MenuModel.h"
#include "platform/win/Metrics.h"
#include "platform/win/SysColors.h"
#include "platform/win/SystemClasses.h"
#include "platform/win/WindowManager.h"

namespace win {

namespace {

// Class names are matched without regard to case: the map of classes is keyed by this lower-case
// form, so "MDIClient" and "mdiclient" find the same entry, while the record's own name keeps its
// spelling. The lambda takes unsigned char because std::tolower is undefined for negative values
// other than EOF, which a plain char above 127 can become.
std::string classKey(const std::string& name) {
    std::string key = name;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return key;
}

// A name pointer below 0x10000 carries a 16-bit number instead of pointing at text, so it must not
// be read as a string. Null also passes this test, which is why the callers here check for null
// first.
bool isAtom(LPCSTR name) { return reinterpret_cast<std::uintptr_t>(name) < 0x10000; }

} // namespace

// The desktop window is built by hand and kept outside windows_, so lookups by handle have to test
// for it separately and walks over windows_ do not meet it. Its class is not entered in classes_
// either, so it cannot be found by name.
Desktop::Desktop() {
    desktop_ = std::make_unique<Window>();
    auto desktopClass = std::make_shared<WindowClass>();
    desktopClass->name = "#32769";
    desktopClass->procedure = DefWindowProc;
    desktop_->windowClass = desktopClass;
    desktop_->handle = reinterpret_cast<HWND>(std::uintptr_t{0x10010});
    desktop_->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    desktop_->procedure = DefWindowProc;
    desktop_->created = true;
    const RECT screen = virtualScreenRect();
    desktop_->windowRect = screen;
    desktop_->clientRect = screen;
    // Handles given out by allocate start above the desktop's own 0x10010, so the two cannot
    // collide.
    nextHandle_ = 0x10020;
    // The system's own dialog class is there from the start.
    auto dialogClass = std::make_shared<WindowClass>(dialogClassRecord());
    classes_[classKey(dialogClass->name)] = dialogClass;
}

namespace {

// Registered with the desktop itself, before any caller can look a class up.
void registerSystemClasses(Desktop& desktop) {
    auto popupMenu = std::make_shared<WindowClass>();
    popupMenu->name = "#32768";
    popupMenu->style = CS_DROPSHADOW | CS_SAVEBITS | CS_DBLCLKS;
    popupMenu->procedure = popupMenuProcedure;
    popupMenu->windowExtra = sizeof(LONG_PTR);  // the menu shown
    popupMenu->cursor = LoadCursor(nullptr, IDC_ARROW);
    desktop.addClass(popupMenu, popupMenuAtom);
    auto mdiClient = std::make_shared<WindowClass>();
    mdiClient->name = "MDIClient";
    mdiClient->procedure = mdiClientProcedure;
    mdiClient->windowExtra = sizeof(LONG_PTR);  // the client's own records
    mdiClient->cursor = LoadCursor(nullptr, IDC_ARROW);
    // A class background may be a system colour index plus one in place of a real brush; the added
    // one keeps colour 0 distinct from a null brush.
    mdiClient->background = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_APPWORKSPACE + 1));
    // Atom 0 asks addClass to pick the next free number.
    desktop.addClass(mdiClient, 0);
}

} // namespace

// Both statics are initialised once, in this order, even when several threads arrive together. The
// registration gets the desktop by reference because calling instance() again while systemClasses
// is still being initialised would re-enter that initialisation, which is undefined.
Desktop& Desktop::instance() {
    static Desktop desktop;
    static const bool systemClasses = (registerSystemClasses(desktop), true);
    (void)systemClasses;
    return desktop;
}

// The lock covers the lookup, not the use of the result. The raw pointer outlives a later release
// of the window until the releasing thread runs collectReleased outside any window procedure, so
// code that has called out to handlers should look the handle up again before treating the window
// as live.
Window* Desktop::find(HWND hwnd) {
    std::lock_guard lock(mutex_);
    if (hwnd == desktop_->handle) return desktop_.get();
    auto found = windows_.find(hwnd);
    return found == windows_.end() ? nullptr : found->second.get();
}

// Takes ownership of the window and gives it the next handle, in steps of 4: 0x10020, then
// 0x10024. The object itself does not move, so a raw pointer taken before the call stays good.
HWND Desktop::allocate(std::unique_ptr<Window> window) {
    std::lock_guard lock(mutex_);
    HWND hwnd = reinterpret_cast<HWND>(nextHandle_);
    nextHandle_ += 4;
    window->handle = hwnd;
    windows_[hwnd] = std::move(window);
    return hwnd;
}

namespace {

// Counts how many window procedures are running on this thread, nested calls included.
// callProcedure raises and lowers it, and collectReleased frees nothing while it is above zero.
thread_local int procedureDepth = 0;

} // namespace

// Makes the handle unknown at once but parks the object in released_ under the calling thread's
// id. Procedures further up the stack may still hold a pointer to the window, so it cannot be
// freed here. An unknown handle is ignored.
void Desktop::release(HWND hwnd) {
    std::lock_guard lock(mutex_);
    auto found = windows_.find(hwnd);
    if (found == windows_.end()) return;
    released_.emplace_back(GetCurrentThreadId(), std::move(found->second));
    windows_.erase(found);
}

// Frees the windows this thread has released, provided no window procedure is running on it.
// Windows parked by other threads are left alone, since those threads may still be inside a
// procedure that uses them.
void Desktop::collectReleased() {
    if (procedureDepth > 0) return;
    // Declared outside the locked block so that the windows are destroyed after the mutex is let
    // go; their destructors then do not run under the desktop lock.
    std::vector<std::unique_ptr<Window>> gone;
    {
        std::lock_guard lock(mutex_);
        const DWORD self = GetCurrentThreadId();
        for (auto it = released_.begin(); it != released_.end();) {
            if (it->first == self) {
                gone.push_back(std::move(it->second));
                it = released_.erase(it);
            } else {
                ++it;
            }
        }
    }
}

std::shared_ptr<WindowClass> Desktop::findClass(const std::string& name, HINSTANCE) {
    std::lock_guard lock(mutex_);
    auto found = classes_.find(classKey(name));
    return found == classes_.end() ? nullptr : found->second;
}

// The map is keyed by name, so finding a class by atom is a linear search.
std::shared_ptr<WindowClass> Desktop::findClass(ATOM atom) {
    std::lock_guard lock(mutex_);
    for (auto& [key, windowClass] : classes_)
        if (windowClass->atom == atom) return windowClass;
    return nullptr;
}

// Returns the class's atom, or 0 when the name is already taken in any letter case, or when the
// requested fixed atom belongs to another class. A refused class leaves the map unchanged.
ATOM Desktop::addClass(std::shared_ptr<WindowClass> windowClass, ATOM fixedAtom) {
    std::lock_guard lock(mutex_);
    const std::string key = classKey(windowClass->name);
    if (classes_.count(key)) return 0;
    if (fixedAtom) {
        for (auto& [name, other] : classes_)
            if (other->atom == fixedAtom) return 0;
        windowClass->atom = fixedAtom;
    } else {
        windowClass->atom = nextAtom_++;
    }
    classes_[key] = std::move(windowClass);
    // The parameter was moved from on the line above, so the atom is read back through the map.
    return classes_[key]->atom;
}

// Drops the map's reference to the class. Windows already created share ownership of the record,
// so their windowClass stays valid after the name is gone.
bool Desktop::removeClass(const std::string& name) {
    std::lock_guard lock(mutex_);
    return classes_.erase(classKey(name)) > 0;
}

// Creates the queue on first request. Each queue is held through a pointer, so the returned
// reference stays good when the map grows. The queue's own contents are guarded by its own mutex,
// not by this one.
ThreadQueue& Desktop::queue(DWORD threadId) {
    std::lock_guard lock(mutex_);
    auto& slot = queues_[threadId];
    if (!slot) {
        slot = std::make_unique<ThreadQueue>();
        slot->threadId = threadId;
    }
    return *slot;
}

namespace {

// Marks a thread's queue ended when the thread ends, releasing the senders waiting on it.
struct QueueLifetime {
    ThreadQueue* queue = nullptr;
    ~QueueLifetime() {
        if (!queue) return;
        // The pending messages are taken out under the queue's lock and answered after it is
        // released, so this code does not hold the ended queue's mutex and a sender's mutex
        // together. Two threads ending while each waits on the other therefore cannot deadlock
        // here.
        std::deque<std::shared_ptr<SentMessage>> waiting;
        {
            std::lock_guard lock(queue->mutex);
            queue->ended = true;
            waiting.swap(queue->incoming);
        }
        for (auto& sent : waiting) {
            // Messages sent without wanting a reply, or without a sender queue, have nobody
            // waiting to be woken.
            if (sent->noReply || !sent->sender) continue;
            std::lock_guard lock(sent->sender->mutex);
            // Result and done are set under the sender's mutex and before the notify, so the
            // waiting thread sees a finished message with result 0 when it wakes.
            sent->result = 0;
            sent->done = true;
            sent->sender->wake.notify_all();
        }
    }
};

} // namespace

// The first call on a thread creates its queue and ties it to the thread's life through the
// thread_local guard, whose destructor marks the queue ended. Later calls skip the map and its
// lock. Use this rather than queue() for the calling thread, because queue() alone sets up no such
// ending.
ThreadQueue& Desktop::currentQueue() {
    thread_local QueueLifetime lifetime;
    if (!lifetime.queue) lifetime.queue = &queue(GetCurrentThreadId());
    return *lifetime.queue;
}

// Unlike queue(), this does not create anything: a thread that has no queue yet gives null.
ThreadQueue* Desktop::findQueue(DWORD threadId) {
    std::lock_guard lock(mutex_);
    auto found = queues_.find(threadId);
    return found == queues_.end() ? nullptr : found->second.get();
}

// A snapshot of raw pointers without the desktop window. Destroying one of them may release others
// in the list, so callers must check each before acting on it.
std::vector<Window*> Desktop::allWindows() {
    std::lock_guard lock(mutex_);
    std::vector<Window*> all;
    for (auto& [hwnd, window] : windows_) all.push_back(window.get());
    return all;
}

// Reads the owning thread while the lock is held, so no window pointer leaves the function. 0
// stands for an unknown handle; real thread ids are counted from 1.
DWORD Desktop::threadOf(HWND hwnd) {
    std::lock_guard lock(mutex_);
    if (hwnd == desktop_->handle) return desktop_->threadId;
    auto found = windows_.find(hwnd);
    return found == windows_.end() ? 0 : found->second->threadId;
}

// Copies handle and thread id under the lock, front window first, so the caller can work on the
// result without touching window objects.
std::vector<std::pair<HWND, DWORD>> Desktop::topLevelWindows() {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<HWND, DWORD>> tops;
    for (const Window* top : desktop_->children) tops.emplace_back(top->handle, top->threadId);
    return tops;
}

Window* windowOf(HWND hwnd) { return hwnd ? Desktop::instance().find(hwnd) : nullptr; }

// The procedure pointer is read once, so a handler that replaces it affects the next message and
// not this one. The guard raises procedureDepth for the length of the call and lowers it again
// even if an exception passes through. That keeps this thread's released windows allocated until
// the outermost procedure has returned.
LRESULT callProcedure(Window* window, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC procedure = window->procedure;
    if (!procedure) return 0;
    struct DepthGuard {
        DepthGuard() { ++procedureDepth; }
        ~DepthGuard() { --procedureDepth; }
    } guard;
    return procedure(window->handle, message, wParam, lParam);
}

// Adds up client origins from the window to its top-level ancestor; the loop ends before the
// desktop, which has no parent. A child whose client area starts at (10, 20) inside a top-level
// window with client origin (108, 131) gives (118, 151). The desktop itself skips the loop and
// answers with its own origin.
POINT clientOriginOnScreen(const Window* window) {
    POINT origin{0, 0};
    for (const Window* w = window; w && w->parent; w = w->parent) origin = origin + w->clientRect.TopLeft();
    if (window && !window->parent) origin = window->clientRect.TopLeft();
    return origin;
}

// Window and client rectangles are stored relative to the parent's client area, so the parent's
// client origin is what has to be added, not its window corner.
RECT windowRectOnScreen(const Window* window) {
    if (!window->parent) return window->windowRect;
    const POINT origin = clientOriginOnScreen(window->parent);
    return window->windowRect.Offset(origin.X, origin.Y);
}

RECT clientRectOnScreen(const Window* window) {
    if (!window->parent) return window->clientRect;
    const POINT origin = clientOriginOnScreen(window->parent);
    return window->clientRect.Offset(origin.X, origin.Y);
}

bool isTopLevel(const Window* window) {
    return window->parent == Desktop::instance().desktopWindow();
}

// A window counts as visible only if each ancestor up to and including the desktop is visible too.
// Null gives false.
bool reallyVisible(const Window* window) {
    for (const Window* w = window; w; w = w->parent)
        if (!w->visible()) return false;
    return window != nullptr;
}

// Climbs until the parent is the desktop or missing. A top-level window is its own root, and null
// stays null.
Window* rootOf(Window* window) {
    Window* desktop = Desktop::instance().desktopWindow();
    while (window && window->parent && window->parent != desktop) window = window->parent;
    return window;
}

// Follows the chain of owners, so indirect ownership counts, while a window does not count as
// owned by itself. At most 16 links are examined, which ends the walk even if the owners form a
// loop.
bool ownedThrough(const Window* window, const Window* owner) {
    int depth = 0;
    for (const Window* up = window->owner; up && depth < 16; up = up->owner, ++depth)
        if (up == owner) return true;
    return false;
}

// Removes the window from its parent's list but leaves window->parent set; callers that move the
// window follow up with linkIntoParent.
void unlinkFromParent(Window* window) {
    if (!window->parent) return;
    std::lock_guard lock(Desktop::instance().mutex());
    auto& siblings = window->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
}

// Places `window` among `parent`'s children. Topmost windows stay in front of the others: a
// window that is not topmost can never be put in front of one that is.
void linkIntoParent(Window* window, Window* parent, HWND insertAfter) {
    std::lock_guard lock(Desktop::instance().mutex());
    window->parent = parent;
    auto& siblings = parent->children;
    // Removing the window first makes this usable for reordering under the same parent without
    // leaving a duplicate. It searches the new parent's list alone, so a window that changes
    // parents must go through unlinkFromParent beforehand. The band iterators are taken afterwards
    // because the erase invalidates earlier ones.
    siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    const bool topmost = (window->exStyle & WS_EX_TOPMOST) != 0;
    auto bandBegin = siblings.begin();
    auto bandEnd = siblings.end();
    // Children run from front to back. Under the desktop the list splits into topmost windows
    // followed by normal ones, and the new position is confined to the window's own band. Other
    // parents have a single band that spans the whole list.
    if (parent == Desktop::instance().desktopWindow()) {
        auto firstNormal = std::find_if(siblings.begin(), siblings.end(),
                                        [](Window* w) { return !(w->exStyle & WS_EX_TOPMOST); });
        if (topmost) bandEnd = firstNormal;
        else bandBegin = firstNormal;
    }
    std::vector<Window*>::iterator where;
    if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
        where = bandBegin;
    } else if (insertAfter == HWND_BOTTOM) {
        where = bandEnd;
    } else {
        // With siblings T1, T2, N1, N2, a normal window asked to go after T1 would land at index
        // 1; the clamp to its band, indexes 2 to 4, moves it to index 2, just behind T2. A handle
        // that is not among the siblings puts the window at the front of its band.
        auto after = std::find_if(siblings.begin(), siblings.end(), [&](Window* w) { return w->handle == insertAfter; });
        if (after == siblings.end()) where = bandBegin;
        else where = std::clamp(after + 1, bandBegin, bandEnd);
    }
    siblings.insert(where, window);
}

} // namespace win

using namespace win;

// ---- Threads --------------------------------------------------------------------------------

DWORD GetCurrentThreadId() {
    // Ids are handed out from 1 in the order in which threads first ask. Each thread keeps its
    // number, and 0 stays free to mean that there is no such window or thread.
    static std::atomic<DWORD> next{1};
    thread_local DWORD id = next++;
    return id;
}

DWORD GetCurrentProcessId() { return 1; }

// For an unknown window the result is 0 and *processId is left as it was.
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
    const DWORD threadId = Desktop::instance().threadOf(hwnd);
    if (!threadId) return 0;
    if (processId) *processId = GetCurrentProcessId();
    return threadId;
}

// ---- Classes --------------------------------------------------------------------------------

namespace {

// Copies the caller's structure, names included, so the caller may free its strings after
// registering. A menu given as a resource number is not stored: menuName holds text alone.
std::shared_ptr<WindowClass> classRecord(const WNDCLASS* windowClass) {
    auto record = std::make_shared<WindowClass>();
    record->name = windowClass->lpszClassName;
    record->style = windowClass->style;
    record->procedure = windowClass->lpfnWndProc;
    record->classExtra = windowClass->cbClsExtra;
    record->windowExtra = windowClass->cbWndExtra;
    record->instance = windowClass->hInstance;
    record->icon = windowClass->hIcon;
    record->cursor = windowClass->hCursor;
    record->background = windowClass->hbrBackground;
    if (windowClass->lpszMenuName && !isAtom(windowClass->lpszMenuName)) record->menuName = windowClass->lpszMenuName;
    return record;
}

} // namespace

ATOM RegisterClass(const WNDCLASS* windowClass) {
    if (!windowClass || !windowClass->lpszClassName) return 0;
    return Desktop::instance().addClass(classRecord(windowClass));
}

ATOM win::registerSystemClass(const WNDCLASS& windowClass, ATOM atom) {
    if (!windowClass.lpszClassName) return 0;
    return Desktop::instance().addClass(classRecord(&windowClass), atom);
}

// Passes the shared fields on to RegisterClass. WNDCLASS has no field for the small icon, so that
// is added to the stored record once registration has succeeded.
ATOM RegisterClassEx(const WNDCLASSEX* windowClass) {
    if (!windowClass) return 0;
    WNDCLASS plain;
    plain.style = windowClass->style;
    plain.lpfnWndProc = windowClass->lpfnWndProc;
    plain.cbClsExtra = windowClass->cbClsExtra;
    plain.cbWndExtra = windowClass->cbWndExtra;
    plain.hInstance = windowClass->hInstance;
    plain.hIcon = windowClass->hIcon;
    plain.hCursor = windowClass->hCursor;
    plain.hbrBackground = windowClass->hbrBackground;
    plain.lpszMenuName = windowClass->lpszMenuName;
    plain.lpszClassName = windowClass->lpszClassName;
    ATOM atom = RegisterClass(&plain);
    if (atom) Desktop::instance().findClass(atom)->smallIcon = windowClass->hIconSm;
    return atom;
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
    if (!className) return FALSE;
    if (isAtom(className)) {
        // Removal works by name, so an atom is first turned into the class's registered name.
        auto found = Desktop::instance().findClass(static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(className)));
        return found && Desktop::instance().removeClass(found->name);
    }
    return Desktop::instance().removeClass(className);
}

static std::shared_ptr<WindowClass> classByName(LPCSTR className, HINSTANCE instance) {
    if (!className) return nullptr;
    if (isAtom(className))
        return Desktop::instance().findClass(static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(className)));
    return Desktop::instance().findClass(className, instance);
}

BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, WNDCLASS* windowClass) {
    auto found = classByName(className, instance);
    if (!found || !windowClass) return FALSE;
    windowClass->style = found->style;
    windowClass->lpfnWndProc = found->procedure;
    windowClass->cbClsExtra = found->classExtra;
    windowClass->cbWndExtra = found->windowExtra;
    windowClass->hInstance = found->instance;
    windowClass->hIcon = found->icon;
    windowClass->hCursor = found->cursor;
    windowClass->hbrBackground = found->background;
    // The menu name is not reported back, and the class name returned is the caller's own pointer,
    // which may therefore be an atom.
    windowClass->lpszMenuName = nullptr;
    windowClass->lpszClassName = className;
    return TRUE;
}

std::string GetClassNameString(HWND hwnd) {
    Window* window = windowOf(hwnd);
    return window ? window->windowClass->name : std::string();
}

int GetClassName(HWND hwnd, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    const std::string name = GetClassNameString(hwnd);
    // One byte is kept for the terminator. With "MDIClient" and a size of 5, four characters are
    // copied, the buffer holds "MDIC" and 4 is returned.
    const int length = std::min<int>(static_cast<int>(name.size()), size - 1);
    std::memcpy(buffer, name.data(), static_cast<std::size_t>(length));
    buffer[length] = '\0';
    return length;
}

ULONG_PTR GetClassLongPtr(HWND hwnd, int index) {
    Window* window = windowOf(hwnd);
    if (!window) return 0;
    switch (index) {
    case GCL_STYLE: return window->windowClass->style;
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(window->windowClass->procedure);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(window->windowClass->background);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(window->windowClass->cursor);
    default: return 0;
    }
}

DWORD GetClassLong(HWND hwnd, int index) { return static_cast<DWORD>(GetClassLongPtr(hwnd, index)); }

// The class style is shared by every window of the class; other values are not changeable here.
DWORD SetClassLong(HWND hwnd, int index, LONG value) {
    Window* window = windowOf(hwnd);
    if (!window || index != GCL_STYLE) return 0;
    const DWORD previous = window->windowClass->style;
    window->windowClass->style = static_cast<UINT>(value);
    return previous;
}

// ---- Creation -------------------------------------------------------------------------------

namespace {

Window* ownerOfTopLevel(Window* candidate) {
    // An owner is always a top-level window: a child given as owner stands for its root.
    return candidate ? rootOf(candidate) : nullptr;
}

// Calls the procedure directly with the current client size and position. Minimised is tested
// first and wins if both state bits are set. Sizes and coordinates are cut to 16 bits each, so an
// x of -5 travels as 0xFFFB and the receiver has to read it as signed.
void sendSizeAndMove(Window* window) {
    const RECT client = window->clientRect;
    WPARAM kind = SIZE_RESTORED;
    if (window->style & WS_MINIMIZE) kind = SIZE_MINIMIZED;
    else if (window->style & WS_MAXIMIZE) kind = SIZE_MAXIMIZED;
    callProcedure(window, WM_SIZE, kind, MAKELPARAM(static_cast<WORD>(client.Width()), static_cast<WORD>(client.Height())));
    // Read again after WM_SIZE because the handler may have moved the window. If the handler
    // destroyed it on this thread, the object is still readable, since release only parks it.
    POINT origin = window->clientRect.TopLeft();
    callProcedure(window, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(origin.X), static_cast<WORD>(origin.Y)));
}

} // namespace

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parentHandle, HMENU menu, HINSTANCE instance, void* param) {
    auto windowClass = classByName(className, instance);
    if (!windowClass) return nullptr;
    Desktop& desktop = Desktop::instance();
    Window* parent = nullptr;
    Window* owner = nullptr;
    // A message-only parent is treated as no parent at all: the window becomes an ordinary
    // top-level one, and a WS_CHILD request fails below for want of a parent.
    if (parentHandle == HWND_MESSAGE) parentHandle = nullptr;
    // For a child the handle names its parent and must be valid. For any other window the parent
    // is the desktop and the handle names the owner, which is replaced by its root.
    if (style & WS_CHILD) {
        parent = windowOf(parentHandle);
        if (!parent) return nullptr;
    } else {
        parent = desktop.desktopWindow();
        if (parentHandle) {
            owner = ownerOfTopLevel(windowOf(parentHandle));
            if (!owner) return nullptr;
        }
    }

    // Overlapped windows always carry a caption and a border.
    if (!(style & (WS_CHILD | WS_POPUP))) style |= WS_CAPTION | WS_CLIPSIBLINGS;
    // WS_CAPTION is made of two bits, so it is compared as a whole; testing for non-zero would
    // also match a window that has just a plain border.
    if ((style & WS_CAPTION) == WS_CAPTION || (exStyle & WS_EX_DLGMODALFRAME) || (style & WS_THICKFRAME))
        exStyle |= WS_EX_WINDOWEDGE;

    if (x == CW_USEDEFAULT) { x = 0; y = (y == CW_USEDEFAULT) ? 0 : y; }
    // A default width replaces the height as well, whatever was passed for it. On a 1920 by 1080
    // screen the window becomes 1440 by 810.
    if (width == CW_USEDEFAULT) {
        const RECT screen = virtualScreenRect();
        width = screen.Width() * 3 / 4;
        height = screen.Height() * 3 / 4;
    }

    auto record = std::make_unique<Window>();
    Window* window = record.get();
    window->windowClass = windowClass;
    // The visible bit is held back while the window is being set up. The local style keeps it, so
    // the creation messages still report it and the ShowWindow call at the end knows whether to
    // act.
    window->style = style & ~WS_VISIBLE;
    window->exStyle = exStyle;
    window->owner = owner;
    window->procedure = windowClass->procedure;
    window->instance = instance;
    window->threadId = GetCurrentThreadId();
    // Extra bytes start out as zero, and a negative count in the class is treated as none.
    window->extraBytes.assign(static_cast<std::size_t>(std::max(0, windowClass->windowExtra)), 0);
    // The menu argument has two meanings: a child's numeric id, or the menu of any other window.
    if (style & WS_CHILD) window->id = reinterpret_cast<LONG_PTR>(menu);
    else window->menu = menu;
    if (windowName && !isAtom(windowName)) window->text = windowName;
    window->windowRect = Bounds(x, y, std::max(0, width), std::max(0, height));
    // Until WM_NCCALCSIZE has been answered the client area equals the whole window.
    window->clientRect = window->windowRect;
    window->normalRect = window->windowRect;
    const HWND hwnd = desktop.allocate(std::move(record));
    // Called for its effect: it makes sure the creating thread has a queue, tied to the thread's
    // life, before any message can be aimed at the window.
    desktop.currentQueue();

    CREATESTRUCT create;
    create.lpCreateParams = param;
    create.hInstance = instance;
    create.hMenu = menu;
    create.hwndParent = parentHandle;
    create.cx = width;
    create.cy = height;
    create.x = x;
    create.y = y;
    create.style = static_cast<LONG>(style);
    create.lpszName = windowName;
    create.lpszClass = className;
    create.dwExStyle = exStyle;

    // The hook sees the handle before the window is linked or has received any message, but
    // with its parent already known (GetParent answers it).
    window->parent = parent;
    // The hook may write another hwndInsertAfter here; the link step below reads it back to choose
    // the place among the siblings.
    CBT_CREATEWND cbt{&create, HWND_TOP};
    if (callCbtHooks(HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt)) != 0) {
        // A refusal at this point needs no DestroyWindow: the window is not in its parent's list
        // and has received no message, so giving up the handle is enough.
        desktop.release(hwnd);
        return nullptr;
    }
    linkIntoParent(window, parent, cbt.hwndInsertAfter ? cbt.hwndInsertAfter : HWND_TOP);
    // A child starts with its parent's keyboard cues.
    if ((style & WS_CHILD) && parent && parent != desktop.desktopWindow()) window->uiState = parent->uiState;

    // Limits the starting size of top-level windows that can be resized or are not popups; plain
    // popups keep the size asked for. Left and top stay put. With a maximum track width of 1940, a
    // requested width of 3000 becomes 1940.
    if (!(style & WS_CHILD) && ((style & WS_THICKFRAME) || !(style & WS_POPUP))) {
        const MINMAXINFO limits = minMaxInfo(window);
        RECT r = window->windowRect;
        r.Right = r.Left + std::clamp<int>(r.Width(), 0, limits.ptMaxTrackSize.X);
        r.Bottom = r.Top + std::clamp<int>(r.Height(), 0, limits.ptMaxTrackSize.Y);
        window->windowRect = r;
        window->clientRect = r;
    }

    // The handler rejects the window by returning zero. It is linked by now, so undoing it takes a
    // full DestroyWindow, unless the handler has already destroyed it.
    if (!callProcedure(window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
        return nullptr;
    }
    window->created = true;

    NCCALCSIZE_PARAMS calc;
    calc.rgrc[0] = window->windowRect;
    // With FALSE as wParam the message carries a single rectangle: the window rectangle goes in
    // and the procedure overwrites it with the client rectangle. A handler that leaves it alone
    // gives a client area as large as the window.
    callProcedure(window, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&calc.rgrc[0]));
    window->clientRect = calc.rgrc[0];
    resizeBackingStore(window);

    // Here -1 is the value that rejects the window, whereas WM_NCCREATE rejects with zero.
    if (callProcedure(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
        return nullptr;
    }
    // A handler can destroy the window and still return success, so the handle is checked again
    // after each group of messages.
    if (!IsWindow(hwnd)) return nullptr;
    sendSizeAndMove(window);

    if ((style & WS_CHILD) && !(exStyle & WS_EX_NOPARENTNOTIFY) && parent) {
        // The low word names the event and the high word carries the child's id, cut to 16 bits.
        SendMessage(parent->handle, WM_PARENTNOTIFY, MAKEWPARAM(static_cast<WORD>(WM_CREATE), static_cast<WORD>(window->id)),
                    reinterpret_cast<LPARAM>(hwnd));
    }
    if (!IsWindow(hwnd)) return nullptr;

    if (style & WS_VISIBLE) {
        if (style & WS_MAXIMIZE) ShowWindow(hwnd, SW_SHOWMAXIMIZED);
        else if (style & WS_MINIMIZE) ShowWindow(hwnd, SW_SHOWMINIMIZED);
        else ShowWindow(hwnd, SW_SHOW);
    }
    // Showing the window runs more handlers, any of which may have destroyed it, so the handle is
    // checked a last time before it is returned.
    return IsWindow(hwnd) ? hwnd : nullptr;
}

// ---- Destruction ----------------------------------------------------------------------------

namespace {

// WM_DESTROY reaches a window before its children, so a parent's handler can still use them.
void sendDestroyTopDown(Window* window) {
    callProcedure(window, WM_DESTROY, 0, 0);
    // The loop walks a copy because handlers may change the child list. A child that this thread
    // destroyed in the meantime is still readable, as release only parks it, and the handle lookup
    // then skips it.
    const std::vector<Window*> children = window->children;
    for (Window* child : children)
        if (windowOf(child->handle)) sendDestroyTopDown(child);
}

// The second pass runs from the leaves up: each child is fully gone before its parent gets
// WM_NCDESTROY. Cleanup follows that message, and the handle is released last, so the handler and
// the cleanup calls still work with a known window.
void finishBottomUp(Window* window) {
    const std::vector<Window*> children = window->children;
    for (Window* child : children)
        if (windowOf(child->handle)) finishBottomUp(child);
    callProcedure(window, WM_NCDESTROY, 0, 0);
    // A window's menu bar and system menu go with it.
    if (!window->isChild()) menus::windowDestroyed(window->handle, window->menu);
    caretWindowGone(window->handle);
    forgetWindowInput(window);
    queueTimersOfWindowRemoved(window);
    noteWindowGone(window);
    backend().windowDestroyed(window);
    discardBackingStore(window);
    // Must come before release, or the parent's list would keep a pointer to a window that
    // collectReleased later frees.
    unlinkFromParent(window);
    Desktop::instance().release(window->handle);
}

} // namespace

// Runs in two passes over the tree: WM_DESTROY from the top down, then WM_NCDESTROY and cleanup
// from the bottom up. It refuses the desktop, an unknown handle and a window already being
// destroyed; a CBT hook can refuse as well, before anything has changed.
BOOL DestroyWindow(HWND hwnd) {
    Window* window = windowOf(hwnd);
    if (!window || window == Desktop::instance().desktopWindow() || window->destroying) return FALSE;
    if (callCbtHooks(HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hwnd), 0) != 0) return FALSE;
    // Set before any message goes out, so a handler that calls DestroyWindow on the same window
    // gets FALSE instead of starting again.
    window->destroying = true;

    if (window->isChild() && !(window->exStyle & WS_EX_NOPARENTNOTIFY) && window->parent)
        SendMessage(window->parent->handle, WM_PARENTNOTIFY,
                    MAKEWPARAM(static_cast<WORD>(WM_DESTROY), static_cast<WORD>(window->id)), reinterpret_cast<LPARAM>(hwnd));

    if (window->visible()) {
        // Hidden while it is still a complete window. The zero position and size are ignored
        // because of the NOMOVE and NOSIZE flags.
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    }
    // Handlers run by the notification or by hiding may have destroyed the parent, and this window
    // with it. The work is then done, which counts as success.
    if (!windowOf(hwnd)) return TRUE;

    // Owned windows go first.
    if (isTopLevel(window)) {
        // The list is a snapshot, and destroying one window may take others with it. Those are
        // skipped by their destroying flag, or their handle is no longer known and DestroyWindow
        // returns at once.
        for (Window* other : Desktop::instance().allWindows())
            if (other->owner == window && !other->destroying) DestroyWindow(other->handle);
        // An owned window can survive, for example when a hook refuses its destruction. Clearing
        // its owner keeps it from pointing at a window that is about to be freed.
        for (Window* other : Desktop::instance().allWindows())
            if (other->owner == window) other->owner = nullptr;
    }

    sendDestroyTopDown(window);
    if (windowOf(hwnd)) finishBottomUp(window);
    return TRUE;
}

// ---- Queries on the tree --------------------------------------------------------------------

BOOL IsWindow(HWND hwnd) { return windowOf(hwnd) != nullptr; }

// Climbs parent links for as long as the current window is a child, so a top-level window is not a
// child of the desktop here. A window is not its own child either.
BOOL IsChild(HWND parentHandle, HWND hwnd) {
    Window* window = windowOf(hwnd);
    while (window && window->isChild()) {
        window = window->parent;
        if (window && window->handle == parentHandle) return TRUE;
    }
    return FALSE;
}

BOOL IsWindowVisible(HWND hwnd) { return reallyVisible(windowOf(hwnd)); }

BOOL IsWindowEnabled(HWND hwnd) {
    Window* window = windowOf(hwnd);
    return window && !(window->style & WS_DISABLED);
}

// Returns whether the window was disabled before, not whether the call worked. Messages go out
// only when the state changes.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* window = windowOf(hwnd);
    if (!window) return FALSE;
    const BOOL wasDisabled = (window->style & WS_DISABLED) != 0;
    if (enable && wasDisabled) {
        window->style &= ~WS_DISABLED;
        SendMessage(hwnd, WM_ENABLE, TRUE, 0);
    } else if (!enable && !wasDisabled) {
        // Sent while the window still counts as enabled, so that it can end a capture or a menu
        // before input is cut off.
        SendMessage(hwnd, WM_CANCELMODE, 0, 0);
        window->style |= WS_DISABLED;
        // A disabled window must not keep the keyboard, so focus is dropped if the window or one
        // of its descendants has it.
        if (GetFocus() && (GetFocus() == hwnd || IsChild(hwnd, GetFocus()))) SetFocus(nullptr);
        SendMessage(hwnd, WM_ENABLE, FALSE, 0);
    }
    // The two flags are equal exactly when the state changed: enabling a disabled window, or
    // disabling an enabled one. IsWindow is tested first because the handlers above may have
    // destroyed the window.
    if (IsWindow(hwnd) && (enable != 0) == (wasDisabled != 0)) backend().windowListingChanged(window);
    return wasDisabled;
}

BOOL IsIconic(HWND hwnd) {
    Window* window = windowOf(hwnd);
    return window && (window->style & WS_MINIMIZE);
}

BOOL IsZoomed(HWND hwnd) {
    Window* window = windowOf(hwnd);
    return window && (window->style & WS_MAXIMIZE);
}

HWND GetDesktopWindow() { return Desktop::instance().desktopWindow()->handle; }

// A child's parent; for a top-level popup its owner, as the host system answers.
HWND GetParent(HWND hwnd) {
    Window* window = windowOf(hwnd);
    if (!window) return nullptr;
    if (window->isChild()) return window->parent ? window->parent->handle : nullptr;
    if ((window->style & WS_POPUP) && window->owner) return window->owner->handle;
    return nullptr;
}

// GA_PARENT gives the true parent, which for a top-level window is the desktop and not its owner,
// unlike GetParent. GA_ROOTOWNER climbs to the root and then along its owners.
HWND GetAncestor(HWND hwnd, UINT flags) {
    Window* window = windowOf(hwnd);
    if (!window || window == Desktop::instance().desktopWindow()) return nullptr;
    switch (flags) {
    case GA_PARENT: return window->parent ? window->parent->handle : nullptr;
    case GA_ROOT: return rootOf(window)->handle;
    case GA_ROOTOWNER: {
        Window* root = rootOf(window);
        while (root->owner) root = root->owner;
        return root->handle;
    }
    default: return nullptr;
    }
}

// A null parent means the desktop. The window is hidden during the move and shown again without
// being activated. Its style bits are not touched, so switching between child and popup styles is
// left to the caller. The result is the previous parent, which is the desktop's handle for a
// top-level window.
HWND SetParent(HWND child, HWND newParent) {
    Window* window = windowOf(child);
    if (!window) return nullptr;
    Window* parent = newParent ? windowOf(newParent) : Desktop::instance().desktopWindow();
    if (!parent) return nullptr;
    Window* old = window->parent;
    const bool wasVisible = window->visible();
    if (wasVisible) ShowWindow(child, SW_HIDE);
    // The old list has to be cleared first, since linkIntoParent removes the window from the new
    // parent's list alone.
    unlinkFromParent(window);
    linkIntoParent(window, parent, HWND_TOP);
    if (parent == Desktop::instance().desktopWindow()) window->owner = nullptr;
    if (wasVisible) ShowWindow(child, SW_SHOWNA);
    return old ? old->handle : nullptr;
}

HWND GetWindow(HWND hwnd, UINT command) {
    Window* window = windowOf(hwnd);
    if (!window) return nullptr;
    std::lock_guard lock(Desktop::instance().mutex());
    if (command == GW_CHILD) return window->children.empty() ? nullptr : window->children.front()->handle;
    if (command == GW_OWNER) return window->owner ? window->owner->handle : nullptr;
    if (!window->parent) return nullptr;
    const auto& siblings = window->parent->children;
    // A window whose creation hook is still running has a parent but is not in its list. The
    // search then gives end(), and both the next and the previous window are reported as null.
    auto at = std::find(siblings.begin(), siblings.end(), window);
    switch (command) {
    case GW_HWNDFIRST: return siblings.empty() ? nullptr : siblings.front()->handle;
    case GW_HWNDLAST: return siblings.empty() ? nullptr : siblings.back()->handle;
    case GW_HWNDNEXT: return (at == siblings.end() || at + 1 == siblings.end()) ? nullptr : (*(at + 1))->handle;
    case GW_HWNDPREV: return (at == siblings.begin() || at == siblings.end()) ? nullptr : (*(at - 1))->handle;
    // Picks the frontmost visible and enabled sibling owned directly by this window, or null if
    // there is none.
    case GW_ENABLEDPOPUP: {
        for (Window* other : siblings)
            if (other->owner == window && other->visible() && !(other->style & WS_DISABLED)) return other->handle;
        return nullptr;
    }
    default: return nullptr;
    }
}

HWND GetTopWindow(HWND hwnd) { return GetWindow(hwnd ? hwnd : GetDesktopWindow(), GW_CHILD); }

namespace {

// A null class or title matches any window. Class names are compared without regard to case,
// titles exactly. The title is the stored text; no message is sent to the window to ask for it.
bool matches(Window* window, LPCSTR className, LPCSTR windowName) {
    if (className) {
        if (isAtom(className)) {
            if (window->windowClass->atom != reinterpret_cast<std::uintptr_t>(className)) return false;
        } else if (classKey(window->windowClass->name) != classKey(className)) {
            return false;
        }
    }
    return !windowName || window->text == windowName;
}

} // namespace

HWND FindWindowEx(HWND parentHandle, HWND childAfter, LPCSTR className, LPCSTR windowName) {
    Window* parent = parentHandle ? windowOf(parentHandle) : Desktop::instance().desktopWindow();
    if (!parent) return nullptr;
    std::vector<Window*> children;
    {
        std::lock_guard lock(Desktop::instance().mutex());
        children = parent->children;
    }
    // The search begins behind childAfter, which is itself left out. If childAfter is not a direct
    // child of the parent, started stays false and the result is null.
    bool started = childAfter == nullptr;
    for (Window* child : children) {
        if (!started) {
            started = child->handle == childAfter;
            continue;
        }
        if (matches(child, className, windowName)) return child->handle;
    }
    return nullptr;
}

HWND FindWindow(LPCSTR className, LPCSTR windowName) { return FindWindowEx(nullptr, nullptr, className, windowName); }

namespace {

// Visits each child before that child's own children and stops everything once a callback returns
// zero. Handles are collected under the lock and the callbacks run without it, so a callback may
// create, move or destroy windows; each handle is looked up again before use.
bool enumerateDescendants(Window* parent, WNDENUMPROC callback, LPARAM data) {
    std::vector<HWND> handles;
    {
        std::lock_guard lock(Desktop::instance().mutex());
        for (Window* child : parent->children) handles.push_back(child->handle);
    }
    for (HWND handle : handles) {
        Window* child = windowOf(handle);
        if (!child) continue;
        if (!callback(handle, data)) return false;
        if (windowOf(handle) && !enumerateDescendants(child, callback, data)) return false;
    }
    return true;
}

} // namespace

BOOL EnumChildWindows(HWND parentHandle, WNDENUMPROC callback, LPARAM data) {
    Window* parent = parentHandle ? windowOf(parentHandle) : Desktop::instance().desktopWindow();
    if (!parent || !callback) return FALSE;
    return enumerateDescendants(parent, callback, data) ? TRUE : FALSE;
}

// Works on a snapshot of the top-level windows, front to back. Windows destroyed by earlier
// callbacks are skipped, and windows created meanwhile are not visited. FALSE means that a
// callback ended the walk.
BOOL EnumWindows(WNDENUMPROC callback, LPARAM data) {
    std::vector<HWND> handles;
    {
        std::lock_guard lock(Desktop::instance().mutex());
        for (Window* child : Desktop::instance().desktopWindow()->children) handles.push_back(child->handle);
    }
    for (HWND handle : handles)
        if (IsWindow(handle) && !callback(handle, data)) return FALSE;
    return TRUE;
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC callback, LPARAM data) {
    std::vector<HWND> handles;
    {
        std::lock_guard lock(Desktop::instance().mutex());
        for (Window* child : Desktop::instance().desktopWindow()->children)
            if (child->threadId == threadId) handles.push_back(child->handle);
    }
    for (HWND handle : handles)
        if (IsWindow(handle) && !callback(handle, data)) return FALSE;
    return TRUE;
}

// ---- Window data ----------------------------------------------------------------------------

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
    Window* window = windowOf(hwnd);
    if (!window) return 0;
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(window->procedure);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(window->instance);
    // Answers the parent for a child and the owner for any other window. GetParent differs in
    // reporting an owner for WS_POPUP windows alone.
    case GWLP_HWNDPARENT: {
        if (window->isChild()) return window->parent ? reinterpret_cast<LONG_PTR>(window->parent->handle) : 0;
        return window->owner ? reinterpret_cast<LONG_PTR>(window->owner->handle) : 0;
    }
    case GWLP_ID: return window->id;
    case GWL_STYLE: return static_cast<LONG_PTR>(window->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(window->exStyle);
    case GWLP_USERDATA: return window->userData;
    default:
        // Indexes from zero up address the class's extra bytes. The whole value must fit: with 8
        // extra bytes and an 8-byte LONG_PTR, index 0 is accepted and index 1 is not. The sign
        // test comes first because a negative index would turn into a huge one in the cast. memcpy
        // allows indexes that are not aligned.
        if (index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG_PTR) <= window->extraBytes.size()) {
            LONG_PTR value;
            std::memcpy(&value, window->extraBytes.data() + index, sizeof value);
            return value;
        }
        return 0;
    }
}

namespace {

// Shared path for both style words: announces the change, stores what the procedure made of it,
// brings the layered and topmost state into line, then reports the result. The previous value is
// returned.
LONG_PTR changeStyle(Window* window, int index, DWORD newValue) {
    DWORD& field = index == GWL_STYLE ? window->style : window->exStyle;
    const DWORD old = field;
    const Window::LayeredMode modeBefore = window->layeredMode;
    const bool lookBefore = window->keepsLayeredLook;
    STYLESTRUCT change{old, newValue};
    // The procedure may adjust the new styles; nothing is redrawn.
    callProcedure(window, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
    // The handler may have destroyed the window, in which case the new style is not applied.
    if (!windowOf(window->handle)) return static_cast<LONG_PTR>(old);
    // Stored before the steps below, because visible() and linkIntoParent are to judge the window
    // by its new style.
    field = change.styleNew;
    if (index == GWL_EXSTYLE && !(field & WS_EX_LAYERED)) {
        // Losing the layered bit normally drops the layered mode too. A window that was layered,
        // is still mapped but no longer visible, and had a mode set keeps that mode and is marked
        // with keepsLayeredLook instead.
        if ((old & WS_EX_LAYERED) && window->mapped && !window->visible() && window->layeredMode != Window::LayeredMode::None)
            window->keepsLayeredLook = true;
        else
            window->layeredMode = Window::LayeredMode::None;
    }
    if (index == GWL_STYLE && window->visible()) window->paintingResumed();
    // A window that becomes layered, or stops being so, is shown another way.
    if ((index == GWL_EXSTYLE && ((old ^ field) & WS_EX_LAYERED)) || window->layeredMode != modeBefore ||
        window->keepsLayeredLook != lookBefore)
        noteWholeWindow(window);
    if (index == GWL_EXSTYLE && ((old ^ field) & WS_EX_TOPMOST)) {
        // The topmost band is kept by moving the window to the front of its new band.
        linkIntoParent(window, window->parent, HWND_TOP);
    }
    // The first handler was given a writable structure, so the old value is put back before the
    // second message.
    change.styleOld = old;
    callProcedure(window, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
    return static_cast<LONG_PTR>(old);
}

} // namespace

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
    Window* window = windowOf(hwnd);
    if (!window) return 0;
    LONG_PTR old = 0;
    switch (index) {
    case GWLP_WNDPROC:
        // The previous procedure is returned so that a replacement can pass messages on to it
        // through CallWindowProc.
        old = reinterpret_cast<LONG_PTR>(window->procedure);
        window->procedure = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWLP_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(window->instance);
        window->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
    case GWLP_HWNDPARENT:
        // A child's parent is not changed through this index; SetParent does that. For other
        // windows the value sets the owner, replaced by its root, and a null or unknown handle
        // clears it.
        if (window->isChild()) return 0;
        old = window->owner ? reinterpret_cast<LONG_PTR>(window->owner->handle) : 0;
        window->owner = ownerOfTopLevel(windowOf(reinterpret_cast<HWND>(value)));
        backend().windowListingChanged(window);
        return old;
    case GWLP_ID:
        old = window->id;
        window->id = value;
        return old;
    case GWL_STYLE:
    case GWL_EXSTYLE:
        return changeStyle(window, index, static_cast<DWORD>(value));
    case GWLP_USERDATA:
        old = window->userData;
        window->userData = value;
        return old;
    default:
        // Same bounds as in GetWindowLongPtr. An index out of range writes nothing and returns 0.
        if (index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG_PTR) <= window->extraBytes.size()) {
            std::memcpy(&old, window->extraBytes.data() + index, sizeof old);
            std::memcpy(window->extraBytes.data() + index, &value, sizeof value);
        }
        return old;
    }
}

// Calls the procedure directly without raising procedureDepth. When it is used from inside a
// window procedure, the count taken by the outer callProcedure already holds back the freeing of
// windows.
LRESULT CallWindowProc(WNDPROC procedure, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return procedure ? procedure(hwnd, message, wParam, lParam) : 0;
}

BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE data) {
    Window* window = windowOf(hwnd);
    if (!window || !name) return FALSE;
    // A numeric name is stored as "#" and its decimal value, so atom 49152 and the text "#49152"
    // share one entry. Setting an existing name replaces its data.
    const std::string key = isAtom(name) ? "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name)) : name;
    window->properties[key] = data;
    return TRUE;
}

HANDLE GetProp(HWND hwnd, LPCSTR name) {
    Window* window = windowOf(hwnd);
    if (!window || !name) return nullptr;
    const std::string key = isAtom(name) ? "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name)) : name;
    auto found = window->properties.find(key);
    return found == window->properties.end() ? nullptr : found->second;
}

// Hands the stored value back and forgets the entry; what the handle refers to is left to the
// caller.
HANDLE RemoveProp(HWND hwnd, LPCSTR name) {
    Window* window = windowOf(hwnd);
    if (!window || !name) return nullptr;
    const std::string key = isAtom(name) ? "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name)) : name;
    auto found = window->properties.find(key);
    if (found == window->properties.end()) return nullptr;
    HANDLE data = found->second;
    window->properties.erase(found);
    return data;
}

// ---- Text -----------------------------------------------------------------------------------

int GetWindowTextLength(HWND hwnd) { return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

int GetWindowText(HWND hwnd, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    // Gives the caller an empty string if the window is unknown or its procedure writes nothing.
    buffer[0] = '\0';
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

std::string GetWindowTextString(HWND hwnd) {
    const int length = GetWindowTextLength(hwnd);
    // One more character than the reported length leaves room for the terminator. For "Open" the
    // length is 4, the buffer takes 5, and the text is cut back to the 4 characters copied.
    // Trimming by the copied count also covers a procedure that returns less than it announced.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const int copied = GetWindowText(hwnd, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(0, copied)));
    return text;
}

BOOL SetWindowText(HWND hwnd, LPCSTR text) {
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

UINT_PTR GetDlgCtrlID(HWND hwnd) {
    Window* window = windowOf(hwnd);
    return window ? static_cast<UINT_PTR>(window->id) : 0;
}

// Looks at direct children alone. If several share the id, the frontmost one is returned.
HWND GetDlgItem(HWND dialog, int id) {
    Window* parent = windowOf(dialog);
    if (!parent) return nullptr;
    std::lock_guard lock(Desktop::instance().mutex());
    for (Window* child : parent->children)
        if (child->id == id) return child->handle;
    return nullptr;
}
