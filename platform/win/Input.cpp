// Capture, focus, activation, keyboard state, cursors, mouse tracking and the routing of input.

#include "platform/win/Backend.h"
#include "platform/win/Input.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "platform/win/Keyboard.h"
#include "platform/win/Metrics.h"
#include "platform/win/WindowManager.h"

namespace win {

namespace {

// The keys and buttons as the device holds them now (GetAsyncKeyState), and the count of their
// changes. Each thread's queue catches up with them, so any thread reads them.
struct DeviceKeys {
    std::mutex mutex;
    KeyboardState keys{};
    std::uint64_t changes = 1;
};

DeviceKeys& deviceKeys() {
    static DeviceKeys device;
    return device;
}

KeyboardState keysNow() {
    DeviceKeys& device = deviceKeys();
    std::lock_guard lock(device.mutex);
    return device.keys;
}

bool heldNow(int key) { return (keysNow()[static_cast<std::size_t>(key & 0xFF)] & 0x80) != 0; }

struct InputState {
    HWND capture = nullptr;
    // Mouse tracking requested through TrackMouseEvent: one window at a time.
    HWND tracked = nullptr;
    bool trackedNonClient = false;
    DWORD trackFlags = 0;
    // Hover: the point the hover time counts from.
    POINT hoverPoint;
    UINT hoverTime = 400;
    // The last button press, for double clicks.
    UINT lastDownMessage = 0;
    HWND lastDownWindow = nullptr;
    DWORD lastDownTime = 0;
    POINT lastDownPoint;
    bool lastWasDoubleClick = false;
};

InputState& input() {
    static InputState state;
    return state;
}

WPARAM mouseKeyFlags() {
    const KeyboardState keys = keysNow();
    WPARAM flags = 0;
    if (keys[VK_LBUTTON] & 0x80) flags |= MK_LBUTTON;
    if (keys[VK_RBUTTON] & 0x80) flags |= MK_RBUTTON;
    if (keys[VK_MBUTTON] & 0x80) flags |= MK_MBUTTON;
    if (keys[VK_SHIFT] & 0x80) flags |= MK_SHIFT;
    if (keys[VK_CONTROL] & 0x80) flags |= MK_CONTROL;
    return flags;
}

void setKey(int key, bool down) {
    DeviceKeys& device = deviceKeys();
    std::lock_guard lock(device.mutex);
    BYTE& state = device.keys[static_cast<std::size_t>(key & 0xFF)];
    const BYTE before = state;
    if (down && !(state & 0x80)) state ^= 0x01;
    state = static_cast<BYTE>(down ? (state | 0x80) : (state & ~0x80));
    if (state != before) ++device.changes;
}

bool isMouseButtonKey(int key) {
    return key == VK_LBUTTON || key == VK_RBUTTON || key == VK_MBUTTON;
}

// Each modifier as the device reports it, whatever the keys seen so far made of it.
void takeHeldModifiers(const HeldModifiers& held) {
    setKey(VK_SHIFT, held.shift);
    setKey(VK_CONTROL, held.control);
    setKey(VK_MENU, held.alt);
}

// What the device sent, to the queue of the window's thread; a key or button going down or up
// (`keysChanged`) takes the keys along as they are now.
void postInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, POINT screen, bool keysChanged = false) {
    Window* window = windowOf(hwnd);
    if (!window) return;
    ThreadQueue& queue = Desktop::instance().queue(window->threadId);
    MSG msg;
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    msg.pt = screen;
    auto keys = keysChanged ? std::make_unique<KeyboardState>(keysNow()) : nullptr;
    std::lock_guard lock(queue.mutex);
    // A key or a button going down or up is the operator's input; the pointer passing is not.
    queue.posted.emplace_back(msg, true, std::move(keys), keysChanged);
    queue.wake.notify_all();
}

void forgetHeld(KeyboardState& keys) {
    for (std::size_t key = 0; key < keys.size(); ++key)
        if (!isMouseButtonKey(static_cast<int>(key))) keys[key] = static_cast<BYTE>(keys[key] & ~0x80);
}

LPARAM packPoint(POINT p) { return MAKELPARAM(static_cast<WORD>(p.X), static_cast<WORD>(p.Y)); }

bool containsOnScreen(const Window* window, POINT screen) {
    const RECT bounds = windowRectOnScreen(window);
    return bounds.Contains(screen) && windowRegionContains(window, screen - bounds.TopLeft());
}

// Windows under the point, the frontmost and deepest first; a disabled child and all inside it
// are passed by (its parent takes the point).
void collectCandidates(Window* window, POINT screen, std::vector<Window*>& out) {
    if (!window->visible() || !containsOnScreen(window, screen)) return;
    if (window->exStyle & WS_EX_TRANSPARENT) return;
    if (window->isChild() && (window->style & WS_DISABLED)) return;
    if (!(window->style & WS_DISABLED) && !(window->style & WS_MINIMIZE) && clientRectOnScreen(window).Contains(screen))
        for (Window* child : window->children) collectCandidates(child, screen, out);
    out.push_back(window);
}

constexpr UINT_PTR hoverTimerId = ~static_cast<UINT_PTR>(0xFF);
constexpr int hoverTolerance = 2;

void hoverElapsed(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    KillTimer(hwnd, id);
    InputState& state = input();
    if (state.tracked != hwnd || !(state.trackFlags & TME_HOVER)) return;
    state.trackFlags &= ~TME_HOVER;
    const POINT screen = Desktop::instance().cursor;
    if (state.trackedNonClient) {
        const LRESULT hit = SendMessage(hwnd, WM_NCHITTEST, 0, packPoint(screen));
        postInput(hwnd, WM_NCMOUSEHOVER, static_cast<WPARAM>(hit), packPoint(screen), screen);
    } else {
        POINT local = screen;
        ScreenToClient(hwnd, &local);
        postInput(hwnd, WM_MOUSEHOVER, mouseKeyFlags(), packPoint(local), screen);
    }
}

// The hover time starts again whenever the mouse leaves the small square around where it began.
void restartHover(bool force) {
    InputState& state = input();
    if (!state.tracked || !(state.trackFlags & TME_HOVER)) return;
    const POINT now = Desktop::instance().cursor;
    if (!force && std::abs(now.X - state.hoverPoint.X) <= hoverTolerance && std::abs(now.Y - state.hoverPoint.Y) <= hoverTolerance)
        return;
    state.hoverPoint = now;
    SetTimer(state.tracked, hoverTimerId, state.hoverTime, hoverElapsed);
}

void leaveTracked() {
    InputState& state = input();
    if (!state.tracked) return;
    if (state.trackFlags & TME_HOVER) KillTimer(state.tracked, hoverTimerId);
    const HWND hwnd = state.tracked;
    const bool nonClient = state.trackedNonClient;
    const bool wantsLeave = (state.trackFlags & TME_LEAVE) != 0;
    state.tracked = nullptr;
    state.trackFlags = 0;
    if (wantsLeave) postInput(hwnd, nonClient ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0, Desktop::instance().cursor);
}

void updateTracking(HWND target, bool client) {
    InputState& state = input();
    if (!state.tracked) return;
    if (target != state.tracked || client == state.trackedNonClient) leaveTracked();
}

} // namespace

void takeKeysOf(ThreadQueue& queue, const QueuedMessage& message) {
    if (!message.keys) return;
    queue.keys = *message.keys;
    // Taken out of order, the message may be older than others already handled: the next look
    // at the queue brings the keys up to date once no key message waits.
    queue.keysAsOf = 0;
}

void catchUpKeys(ThreadQueue& queue) {
    DeviceKeys& device = deviceKeys();
    std::lock_guard lock(device.mutex);
    if (queue.keysAsOf == device.changes) return;
    // Keys whose messages still wait count when those are taken; those of messages that went
    // with their window, or that had no window to go to, count now.
    for (const QueuedMessage& waiting : queue.posted)
        if (waiting.keys) return;
    queue.keys = device.keys;
    queue.keysAsOf = device.changes;
}

void forgetWindowInput(Window* window) {
    InputState& state = input();
    const HWND hwnd = window->handle;
    auto inside = [&](HWND other) { return other && (other == hwnd || IsChild(hwnd, other)); };
    // The window is gone: nothing is told any more.
    if (inside(state.capture)) state.capture = nullptr;
    if (inside(state.tracked)) {
        state.tracked = nullptr;
        state.trackFlags = 0;
    }
    ThreadQueue& queue = Desktop::instance().queue(window->threadId);
    if (inside(queue.focus)) queue.focus = nullptr;
    if (queue.active == hwnd) {
        queue.active = nullptr;
        if (Desktop::instance().foreground == hwnd) Desktop::instance().foreground = nullptr;
    }
}

namespace {

void sendActivateApp(DWORD threadId, bool active, DWORD otherThread) {
    std::vector<HWND> windows;
    {
        std::lock_guard lock(Desktop::instance().mutex());
        for (Window* top : Desktop::instance().desktopWindow()->children)
            if (top->threadId == threadId) windows.push_back(top->handle);
    }
    for (HWND hwnd : windows)
        if (IsWindow(hwnd)) SendMessage(hwnd, WM_ACTIVATEAPP, active ? TRUE : FALSE, static_cast<LPARAM>(otherThread));
}

// The enabled window that a disabled top-level window's activation goes to: the visible window it
// owns, or one owned by those in turn (a box raised by a dialog that the main window owns). Null
// when there is none.
Window* enabledPopupOf(Window* window, int depth = 0) {
    if (depth > 16) return nullptr;  // owners chain no deeper; a loop of owners ends here
    for (Window* other : Desktop::instance().desktopWindow()->children) {
        if (other->owner != window || !other->visible() || (other->exStyle & WS_EX_NOACTIVATE)) continue;
        if (!(other->style & WS_DISABLED)) return other;
        if (Window* deeper = enabledPopupOf(other, depth + 1)) return deeper;
    }
    return nullptr;
}

Window* modalPopupOf(Window* root) {
    if (!(root->style & WS_DISABLED)) return nullptr;
    std::lock_guard lock(Desktop::instance().mutex());
    return enabledPopupOf(root);
}

// The modal window is what the operator must answer: it comes to the front, and takes the
// activation unless it has it.
void bringForward(Window* popup, bool byMouse) {
    const HWND hwnd = popup->handle;
    if (GetActiveWindow() != hwnd) activateWindow(popup, byMouse);
    else SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The active window's caption looks active only while the display's focus is with its family
// (Backend::focusWithFamilyOf): the program may activate a window that the display has not
// given the keyboard (yet).
void tellActiveLook(ThreadQueue& queue, HWND hwnd, bool force) {
    const bool looksActive = backend().focusWithFamilyOf(hwnd);
    if (!force && looksActive == queue.activeLooksActive) return;
    queue.activeLooksActive = looksActive;
    SendMessage(hwnd, WM_NCACTIVATE, looksActive ? TRUE : FALSE, 0);
}

} // namespace

void activateWindow(Window* window, bool byMouse) {
    Desktop& desktop = Desktop::instance();
    ThreadQueue& queue = desktop.currentQueue();
    const HWND old = queue.active;
    const HWND hwnd = window ? window->handle : nullptr;
    if (hwnd == old) return;
    if (window) {
        CBTACTIVATESTRUCT cbt{byMouse ? TRUE : FALSE, old};
        if (callCbtHooks(HCBT_ACTIVATE, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt)) != 0) return;
    }
    const bool appWasActive = desktop.foreground != nullptr;

    if (old && IsWindow(old)) {
        SendMessage(old, WM_NCACTIVATE, FALSE, 0);
        if (IsWindow(old))
            SendMessage(old, WM_ACTIVATE, MAKEWPARAM(static_cast<WORD>(WA_INACTIVE), IsIconic(old) ? 1 : 0),
                        reinterpret_cast<LPARAM>(hwnd));
    }
    queue.active = hwnd;
    if (!window) {
        // The keyboard goes elsewhere with the focus: releases made there never come back here.
        forgetHeldKeys();
        if (appWasActive) {
            desktop.foreground = nullptr;
            sendActivateApp(queue.threadId, false, 0);
        }
        if (queue.focus) {
            const HWND focus = queue.focus;
            queue.focus = nullptr;
            if (IsWindow(focus)) SendMessage(focus, WM_KILLFOCUS, 0, 0);
        }
        return;
    }
    // The activated window comes to the top of its band, with its owned windows.
    if (window->visible()) SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (!IsWindow(hwnd) || queue.active != hwnd) return;
    desktop.foreground = hwnd;
    if (!appWasActive) sendActivateApp(queue.threadId, true, 0);
    if (!IsWindow(hwnd) || queue.active != hwnd) return;
    tellActiveLook(queue, hwnd, true);
    if (!IsWindow(hwnd) || queue.active != hwnd) return;
    SendMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(static_cast<WORD>(byMouse ? WA_CLICKACTIVE : WA_ACTIVE), IsIconic(hwnd) ? 1 : 0),
                reinterpret_cast<LPARAM>(old));
    if (!IsWindow(hwnd) || queue.active != hwnd) return;
    backend().windowActivated(window, queue.handlingOperatorInput);
}

HWND routeTarget(POINT screen, LRESULT* hitCode) {
    std::vector<Window*> candidates;
    {
        std::lock_guard lock(Desktop::instance().mutex());
        for (Window* top : Desktop::instance().desktopWindow()->children) {
            // Windows further down are reached only when those above answer HTTRANSPARENT.
            if (top->mapped) collectCandidates(top, screen, candidates);
        }
    }
    for (Window* candidate : candidates) {
        const HWND hwnd = candidate->handle;
        const LRESULT hit = SendMessage(hwnd, WM_NCHITTEST, 0, packPoint(screen));
        if (hit == HTTRANSPARENT) continue;
        if (hitCode) *hitCode = hit;
        return hwnd;
    }
    if (hitCode) *hitCode = HTNOWHERE;
    return nullptr;
}

void injectMouseMove(POINT screen) {
    Desktop::instance().cursor = screen;
    InputState& state = input();
    LRESULT hit = HTCLIENT;
    const HWND target = state.capture ? state.capture : routeTarget(screen, &hit);
    const bool client = state.capture || hit == HTCLIENT;
    updateTracking(target, client);
    restartHover(false);
    if (!target) return;
    Window* window = windowOf(target);
    if (!state.capture) {
        SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(WM_MOUSEMOVE)));
        if (!IsWindow(target)) return;
        if (rootOf(window)->style & WS_DISABLED) return;
    }
    if (client) {
        POINT local = screen;
        ScreenToClient(target, &local);
        postInput(target, WM_MOUSEMOVE, mouseKeyFlags(), packPoint(local), screen);
    } else {
        postInput(target, WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), packPoint(screen), screen);
    }
}

void injectMouseButton(MouseButton button, bool down, POINT screen) {
    Desktop::instance().cursor = screen;
    InputState& state = input();
    const int key = button == MouseButton::Left ? VK_LBUTTON : (button == MouseButton::Right ? VK_RBUTTON : VK_MBUTTON);
    setKey(key, down);
    UINT message = button == MouseButton::Left ? WM_LBUTTONDOWN : (button == MouseButton::Right ? WM_RBUTTONDOWN : WM_MBUTTONDOWN);
    if (!down) message += 1;

    LRESULT hit = HTCLIENT;
    const HWND target = state.capture ? state.capture : routeTarget(screen, &hit);
    const bool client = state.capture || hit == HTCLIENT;
    updateTracking(target, client);
    if (!target) return;
    Window* window = windowOf(target);
    if (!state.capture) {
        SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(message)));
        if (!IsWindow(target)) return;
        // A disabled top-level window (the owner of a modal window) takes no clicks; a press on
        // it brings the modal window forward, or, minimised with its modal window (its bar where
        // no window manager keeps an icon), brings the family back.
        if (Window* root = rootOf(window); root->style & WS_DISABLED) {
            if (!down) return;
            if (Window* popup = modalPopupOf(root)) bringForward(popup, true);
            else if (root->style & WS_MINIMIZE) PostMessage(root->handle, WM_SYSCOMMAND, SC_RESTORE, 0);
            return;
        }
    }
    if (down) {
        Window* root = rootOf(window);
        if (!state.capture && root->handle != GetActiveWindow() && !(root->exStyle & WS_EX_NOACTIVATE)) {
            const LRESULT answer = SendMessage(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(root->handle),
                                               MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(message)));
            if (!IsWindow(target)) return;
            if (answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT) activateWindow(root, true);
            if (answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT) return;
            if (!IsWindow(target)) return;
        }
        // A second press soon and near enough on the same window is a double click.
        const DWORD now = GetTickCount();
        const bool doubleClick = !state.lastWasDoubleClick && state.lastDownMessage == message &&
                                 state.lastDownWindow == target && now - state.lastDownTime <= GetDoubleClickTime() &&
                                 std::abs(screen.X - state.lastDownPoint.X) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                                 std::abs(screen.Y - state.lastDownPoint.Y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        state.lastDownMessage = message;
        state.lastDownWindow = target;
        state.lastDownTime = now;
        state.lastDownPoint = screen;
        state.lastWasDoubleClick = false;
        if (doubleClick && (!client || (window->windowClass->style & CS_DBLCLKS))) {
            message += 2;
            state.lastWasDoubleClick = true;
        }
    }
    if (client) {
        POINT local = screen;
        ScreenToClient(target, &local);
        postInput(target, message, mouseKeyFlags(), packPoint(local), screen, true);
    } else {
        postInput(target, message - WM_MOUSEMOVE + WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), packPoint(screen), screen,
                  true);
    }
}

void injectMouseWheel(int delta, POINT screen) {
    Desktop::instance().cursor = screen;
    HWND target = GetFocus();
    if (!target) target = GetActiveWindow();
    if (!target) return;
    postInput(target, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(mouseKeyFlags()), static_cast<WORD>(static_cast<short>(delta))),
              packPoint(screen), screen);
}

void injectKey(int virtualKey, bool down, UINT scanCode, const std::string* text, const HeldModifiers* held) {
    // What a key typed comes with its press; its release must not wipe it before it is translated.
    if (down && text && scanCode) recordKeyText(scanCode, *text);
    if (held) takeHeldModifiers(*held);
    const bool wasDown = heldNow(virtualKey);
    setKey(virtualKey, down);
    HWND target = GetFocus();
    // A system key or not, as the keys are held while it comes.
    const bool alt = heldNow(VK_MENU) || (virtualKey == VK_MENU && !down);
    // F10 is the menu key: it comes as a system key, as Alt does.
    bool system = (alt && !heldNow(VK_CONTROL)) || virtualKey == VK_F10;
    if (!target) {
        target = GetActiveWindow();
        system = true;
    }
    // With no window of the thread active, a menu loop still hears the keyboard through the
    // window that holds the mouse for it.
    if (!target) target = input().capture;
    if (!target) return;
    UINT message = down ? WM_KEYDOWN : WM_KEYUP;
    if (system) message = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
    LPARAM lParam = 1 | static_cast<LPARAM>((scanCode & 0xFF) << 16);
    if (alt) lParam |= LPARAM{1} << 29;
    if (wasDown) lParam |= LPARAM{1} << 30;
    if (!down) lParam |= LPARAM{1} << 31;
    postInput(target, message, static_cast<WPARAM>(virtualKey), lParam, Desktop::instance().cursor, true);
}

void forgetHeldKeys() {
    {
        DeviceKeys& device = deviceKeys();
        std::lock_guard lock(device.mutex);
        forgetHeld(device.keys);
        ++device.changes;
    }
    // The keys of messages still waiting are forgotten too: their releases will never come.
    ThreadQueue& queue = Desktop::instance().currentQueue();
    std::lock_guard lock(queue.mutex);
    forgetHeld(queue.keys);
    for (QueuedMessage& waiting : queue.posted)
        if (waiting.keys) forgetHeld(*waiting.keys);
}

void deactivateApplication() { activateWindow(nullptr, false); }

HWND activateFromDisplay(HWND hwnd) {
    Window* window = windowOf(hwnd);
    if (!window) return nullptr;
    Window* root = rootOf(window);
    Window* popup = modalPopupOf(root);
    if (popup) bringForward(popup, false);
    else if (GetActiveWindow() != root->handle) activateWindow(root, false);
    // Already active, it may not have looked so while the display's focus was elsewhere.
    ThreadQueue& queue = Desktop::instance().currentQueue();
    if (queue.active && IsWindow(queue.active)) tellActiveLook(queue, queue.active, false);
    return popup ? popup->handle : root->handle;
}

bool handlingOperatorInput() { return Desktop::instance().currentQueue().handlingOperatorInput; }

void postNotifyIconMouse(HWND owner, UINT callbackMessage, UINT id, UINT mouseMessage) {
    Window* window = windowOf(owner);
    if (!window || !callbackMessage) return;
    ThreadQueue& queue = Desktop::instance().queue(window->threadId);
    MSG msg;
    msg.hwnd = owner;
    msg.message = callbackMessage;
    msg.wParam = id;
    msg.lParam = static_cast<LPARAM>(mouseMessage);
    msg.time = GetTickCount();
    msg.pt = Desktop::instance().cursor;
    const bool button = mouseMessage != WM_MOUSEMOVE;
    {
        std::lock_guard lock(queue.mutex);
        queue.posted.emplace_back(msg, true, nullptr, button);
    }
    queue.wake.notify_all();
}

} // namespace win

using namespace win;

HWND SetCapture(HWND hwnd) {
    InputState& state = input();
    const HWND old = state.capture;
    state.capture = hwnd;
    if (old && old != hwnd && IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture() {
    InputState& state = input();
    const HWND old = state.capture;
    state.capture = nullptr;
    if (old && IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() { return input().capture; }

HWND SetFocus(HWND hwnd) {
    ThreadQueue& queue = Desktop::instance().currentQueue();
    const HWND old = queue.focus;
    if (hwnd == old) return old;
    if (hwnd) {
        Window* window = windowOf(hwnd);
        if (!window) return nullptr;
        for (Window* w = window; w && w->parent; w = w->parent)
            if (w->style & (WS_MINIMIZE | WS_DISABLED)) return nullptr;
        if (callCbtHooks(HCBT_SETFOCUS, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(old)) != 0) return nullptr;
        Window* root = rootOf(window);
        if (root->handle != queue.active) {
            activateWindow(root, false);
            if (!IsWindow(hwnd) || queue.active != root->handle) return nullptr;
        }
    } else if (callCbtHooks(HCBT_SETFOCUS, 0, reinterpret_cast<LPARAM>(old)) != 0) {
        return nullptr;
    }
    const HWND previous = queue.focus;
    if (previous == hwnd) return old;
    queue.focus = hwnd;
    if (previous && IsWindow(previous)) SendMessage(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd && queue.focus == hwnd && IsWindow(hwnd)) SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return old;
}

HWND GetFocus() { return Desktop::instance().currentQueue().focus; }

HWND SetActiveWindow(HWND hwnd) {
    const HWND old = GetActiveWindow();
    Window* window = windowOf(hwnd);
    if (hwnd && !window) return nullptr;
    activateWindow(window ? rootOf(window) : nullptr, false);
    return old;
}

HWND GetActiveWindow() { return Desktop::instance().currentQueue().active; }

BOOL SetForegroundWindow(HWND hwnd) {
    Window* window = windowOf(hwnd);
    if (!window) return FALSE;
    activateWindow(rootOf(window), false);
    return TRUE;
}

HWND GetForegroundWindow() { return Desktop::instance().foreground; }

// As of the last key or button message the thread took from its queue.
short GetKeyState(int virtualKey) {
    const BYTE state = Desktop::instance().currentQueue().keys[static_cast<std::size_t>(virtualKey & 0xFF)];
    short result = (state & 0x80) ? static_cast<short>(0x8000) : 0;
    if (state & 0x01) result = static_cast<short>(result | 1);
    return result;
}

short GetAsyncKeyState(int virtualKey) { return heldNow(virtualKey) ? static_cast<short>(0x8000) : 0; }

BOOL GetCursorPos(POINT* point) {
    if (!point) return FALSE;
    *point = Desktop::instance().cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    POINT target{x, y};
    const RECT clip = Desktop::instance().cursorClip;
    if (!clip.IsEmpty()) {
        target.X = std::clamp(target.X, clip.Left, clip.Right - 1);
        target.Y = std::clamp(target.Y, clip.Top, clip.Bottom - 1);
    }
    injectMouseMove(target);
    return TRUE;
}

BOOL ClipCursor(const RECT* rect) {
    Desktop::instance().cursorClip = rect ? *rect : RECT();
    return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor) {
    const HCURSOR old = Desktop::instance().currentCursor;
    Desktop::instance().currentCursor = cursor;
    backend().cursorChanged(cursor);
    return old;
}

HCURSOR GetCursor() { return Desktop::instance().currentCursor; }

// The system cursors are known by their resource numbers, which serve as their handles.
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
    const auto id = reinterpret_cast<std::uintptr_t>(name);
    if (instance || id >= 0x10000) return nullptr;
    return reinterpret_cast<HCURSOR>(id);
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track) {
    if (!track) return FALSE;
    InputState& state = input();
    const bool nonClient = (track->dwFlags & TME_NONCLIENT) != 0;
    if (track->dwFlags & TME_QUERY) {
        track->dwFlags = state.tracked ? (state.trackFlags | (state.trackedNonClient ? TME_NONCLIENT : 0)) : 0;
        track->hwndTrack = state.tracked;
        return TRUE;
    }
    if (track->dwFlags & TME_CANCEL) {
        if (state.tracked == track->hwndTrack && state.trackedNonClient == nonClient) {
            if (state.trackFlags & TME_HOVER) KillTimer(state.tracked, hoverTimerId);
            state.tracked = nullptr;
            state.trackFlags = 0;
        }
        return TRUE;
    }
    if (!(track->dwFlags & (TME_LEAVE | TME_HOVER))) return TRUE;
    if (!IsWindow(track->hwndTrack)) return FALSE;
    if (state.tracked && state.tracked != track->hwndTrack) leaveTracked();
    state.tracked = track->hwndTrack;
    state.trackedNonClient = nonClient;
    state.trackFlags = track->dwFlags & (TME_LEAVE | TME_HOVER);
    if (track->dwFlags & TME_HOVER) {
        state.hoverTime = track->dwHoverTime == HOVER_DEFAULT || track->dwHoverTime == 0 ? 400 : track->dwHoverTime;
        restartHover(true);
    }
    // A request made while the mouse is already elsewhere is answered at once.
    LRESULT hit = HTNOWHERE;
    const HWND under = state.capture ? state.capture : routeTarget(Desktop::instance().cursor, &hit);
    const bool client = state.capture || hit == HTCLIENT;
    if (under != track->hwndTrack || client == nonClient) leaveTracked();
    return TRUE;
}

UINT GetDoubleClickTime() { return platformSettings().doubleClickTime; }

HWND WindowFromPoint(POINT point) { return routeTarget(point, nullptr); }

HWND ChildWindowFromPoint(HWND parentHandle, POINT point) {
    Window* parent = windowOf(parentHandle);
    if (!parent) return nullptr;
    const RECT client = Rect(0, 0, parent->clientRect.Width(), parent->clientRect.Height());
    if (!client.Contains(point)) return nullptr;
    std::lock_guard lock(Desktop::instance().mutex());
    for (Window* child : parent->children) {
        const RECT inParent = child->windowRect;
        if (inParent.Contains(point)) return child->handle;
    }
    return parentHandle;
}
