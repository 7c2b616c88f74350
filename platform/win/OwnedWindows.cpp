/*
 * Answers questions about top-level windows and their owners: which windows hold up a disabled
 * owner, which icon stands for a window, and which windows belong to one family. The public
 * functions take the desktop's lock for the whole walk, and the helpers rely on it being held.
 * Owner chains are followed to a fixed depth, so a loop of owners cannot hang a caller.
 */
#include "platform/win/OwnedWindows.h"

#include <mutex>

#include "platform/win/WindowManager.h"

namespace win {

namespace {

// Owners chain no deeper; a loop of owners ends here.
constexpr int deepestOwners = 16;

// An enabled window over a disabled owner keeps it waiting. A disabled one does so only through a
// window of its own that is visible or hidden with its owner: when a dialog opens a second dialog,
// both answer true.
bool keepsOwnerWaiting(const Window* window, int depth = 0) {
    if (depth > deepestOwners || !window->owner || !(window->owner->style & WS_DISABLED)) return false;
    if (!(window->style & WS_DISABLED)) return true;
    for (const Window* other : Desktop::instance().desktopWindow()->children)
        if (other->owner == window && (other->visible() || other->hiddenWithOwner) &&
            keepsOwnerWaiting(other, depth + 1))
            return true;
    return false;
}

// Prefers big icons to small ones and the window's own to its class's, and turns to the owner only
// when all four are missing.
HICON listedIconOf(const Window* window) {
    for (int depth = 0; window && depth <= deepestOwners; window = window->owner, ++depth) {
        const WindowClass* windowClass = window->windowClass.get();
        for (HICON icon : {window->bigIcon, windowClass ? windowClass->icon : nullptr, window->smallIcon,
                           windowClass ? windowClass->smallIcon : nullptr})
            if (icon) return icon;
    }
    return nullptr;
}

ListedWindow listed(const Window* window) {
    return {window->handle, keepsOwnerWaiting(window), window->visible() && !(window->style & WS_DISABLED),
            listedIconOf(window)};
}

} // namespace

ListedWindow listedWindow(HWND hwnd) {
    std::lock_guard lock(Desktop::instance().mutex());
    const Window* window = windowOf(hwnd);
    return window && isTopLevel(window) ? listed(window) : ListedWindow();
}

std::vector<ListedWindow> listedWindows() {
    std::lock_guard lock(Desktop::instance().mutex());
    std::vector<ListedWindow> windows;
    for (const Window* top : Desktop::instance().desktopWindow()->children) windows.push_back(listed(top));
    return windows;
}

namespace {

const Window* firstOwner(const Window* member) {
    for (int depth = 0; member->owner && depth < deepestOwners; ++depth) member = member->owner;
    return member;
}

} // namespace

std::vector<HWND> ownerFamilyOf(HWND hwnd) {
    std::lock_guard lock(Desktop::instance().mutex());
    const Window* window = windowOf(hwnd);
    // Only top-level windows have a family; others, and unknown handles, get an empty list.
    if (!window || !isTopLevel(window)) return {};
    const Window* head = firstOwner(window);
    std::vector<HWND> family;
    for (const Window* top : Desktop::instance().desktopWindow()->children)
        if (firstOwner(top) == head) family.push_back(top->handle);
    return family;
}

// The head may be further up than the window being held up: for a dialog over a dialog over a main
// window it is the main window.
HWND waitingFamilyHead(HWND hwnd) {
    std::lock_guard lock(Desktop::instance().mutex());
    const Window* window = windowOf(hwnd);
    if (!window || !isTopLevel(window) || !keepsOwnerWaiting(window)) return nullptr;
    return firstOwner(window)->handle;
}

} // namespace win
