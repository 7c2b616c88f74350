#include "platform/win/WindowFamily.h"

#include <mutex>

#include "platform/win/Backend.h"
#include "platform/win/WindowManager.h"

namespace win {

namespace {

// The head of the family that `hwnd` was hidden with: its owner at the end of the chain, or null.
HWND headHiddenWith(HWND hwnd) {
    std::lock_guard lock(Desktop::instance().mutex());
    const Window* window = windowOf(hwnd);
    if (!window || !window->hiddenWithOwner || !window->owner) return nullptr;
    return rootOf(window->owner)->handle;
}

} // namespace

bool minimiseWithFamily(HWND hwnd, LPARAM lParamOfCommand) {
    // Minimised alone, a waiting window would leave its owner shown and waiting for a window out
    // of sight; one already hidden with its owner went with the family (a window manager that
    // iconifies every member tells each, late), and is never shown minimised alone.
    HWND head = waitingFamilyHead(hwnd);
    if (!head) head = headHiddenWith(hwnd);
    if (!head) return false;
    if (!IsIconic(head)) SendMessage(head, WM_SYSCOMMAND, SC_MINIMIZE, lParamOfCommand);
    return true;
}

bool restoreWithFamily(HWND hwnd, LPARAM lParamOfCommand) {
    HWND head = IsIconic(hwnd) ? nullptr : waitingFamilyHead(hwnd);
    if (!head) head = headHiddenWith(hwnd);
    if (!head) return false;
    // A head the program hid (into a tray) is brought back by the program alone: the window
    // manager's wish to see one of its dialogs does not show the family.
    if (IsIconic(head) && IsWindowVisible(head)) SendMessage(head, WM_SYSCOMMAND, SC_RESTORE, lParamOfCommand);
    // Still hidden, the window goes back to what its family is on the display (an icon, or
    // withdrawn), whatever the window manager made of it meanwhile.
    if (Window* window = windowOf(hwnd); window && !window->visible()) backend().windowChanged(window);
    return true;
}

void followOwnerState(Window* owner) {
    const HWND hwnd = owner->handle;
    const bool closing = (owner->style & WS_MINIMIZE) != 0;
    bool shownAgain = false;
    // Hiding passes the activation from each to the next, which brings each to the front in
    // turn: the family is put back in the order it had, to come back so.
    std::vector<HWND> order;
    if (closing) {
        std::lock_guard lock(Desktop::instance().mutex());
        for (const Window* top : owner->parent->children)
            if (ownedThrough(top, owner) && top->visible()) order.push_back(top->handle);
    }
    for (Window* other : Desktop::instance().allWindows()) {
        if (!ownedThrough(other, owner) || !isTopLevel(other)) continue;
        const HWND member = other->handle;
        if (closing && other->visible()) {
            other->hiddenWithOwner = true;
            other->followingOwner = true;
            SendMessage(member, WM_SHOWWINDOW, FALSE, SW_PARENTCLOSING);
        } else if (!closing && other->hiddenWithOwner) {
            other->hiddenWithOwner = false;
            other->followingOwner = true;
            SendMessage(member, WM_SHOWWINDOW, TRUE, SW_PARENTOPENING);
        } else {
            continue;
        }
        if (!IsWindow(hwnd)) return;
        if (Window* still = windowOf(member)) still->followingOwner = false;
        shownAgain = shownAgain || !closing;
    }
    if (closing && !order.empty()) {
        std::vector<Window*> hidden;
        for (const HWND member : order)
            if (Window* still = windowOf(member)) hidden.push_back(still);
        placeJustAbove(owner, hidden);
    }
    // Shown where hiding and activating left them, the windows come back above their owner, each
    // dialog's own windows above it.
    if (!shownAgain) return;
    bringOwnedAbove(owner);
    backend().windowChanged(owner);
}

void shownOrHiddenByTheProgram(Window* window, bool shown) {
    if (window->followingOwner || !window->hiddenWithOwner) return;
    window->hiddenWithOwner = false;
    // Hidden already, the window changes nothing of its own: the display still holds it as its
    // family's icon, and lets it go now.
    if (!shown && !window->visible()) backend().windowChanged(window);
}

bool hiddenWithItsOwner(HWND hwnd) {
    std::lock_guard lock(Desktop::instance().mutex());
    const Window* window = windowOf(hwnd);
    return window && window->hiddenWithOwner;
}

std::vector<ListedWindow> listedFamilyOf(HWND hwnd) {
    std::vector<ListedWindow> listed;
    for (HWND member : ownerFamilyOf(hwnd)) listed.push_back(listedWindow(member));
    return listed;
}

std::vector<HWND> shownOwnedBy(const Window* window) {
    std::vector<HWND> owned;
    for (const HWND member : ownerFamilyOf(window->handle))
        if (const Window* other = windowOf(member); other && ownedThrough(other, window) && other->mapped)
            owned.push_back(member);
    return owned;
}

std::vector<ListedWindow> hiddenWithOwnerIn(const Window* window) {
    std::vector<ListedWindow> hidden;
    for (const HWND member : ownerFamilyOf(window->handle))
        if (const Window* other = windowOf(member);
            other && ownedThrough(other, window) && other->hiddenWithOwner && !other->mapped)
            hidden.push_back(listedWindow(member));
    return hidden;
}

} // namespace win
