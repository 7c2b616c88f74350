// Geometry: positions, sizes, z-order, show states, placement and coordinate mapping.

#include <algorithm>
#include <memory>

#include "platform/win/Backend.h"
#include "platform/win/Metrics.h"
#include "platform/win/WindowFamily.h"
#include "platform/win/WindowManager.h"

namespace win {

namespace {

// A call whose flags, masked with statusFlags, equal noPositionChange changes nothing: no size,
// place, order, frame or visibility. One more bit (SWP_SHOWWINDOW, say) or one of the three
// missing makes the comparison fail, and setWindowPosition then sends its WM_WINDOWPOS messages.
constexpr UINT noPositionChange = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER;
constexpr UINT statusFlags = noPositionChange | SWP_FRAMECHANGED | SWP_HIDEWINDOW | SWP_SHOWWINDOW;

// A window that is restored from the minimised state goes back to maximised if it was.
std::map<HWND, bool>& restoreToMaximized() {
    // ShowWindow's minimize step writes the entry and its restore step erases it. Looking up a
    // window without an entry through [] yields false, which means a plain restore.
    static std::map<HWND, bool> flags;
    return flags;
}

// The widest frame is tested first because the styles overlap: WS_CAPTION contains both WS_BORDER
// and WS_DLGFRAME, so a captioned window without WS_THICKFRAME counts as having a dialog frame,
// not a thin border.
int frameThickness(const Window* window) {
    if (window->style & WS_THICKFRAME) return GetSystemMetrics(SM_CXFRAME);
    if ((window->exStyle & WS_EX_DLGMODALFRAME) || (window->style & WS_DLGFRAME)) return GetSystemMetrics(SM_CXDLGFRAME);
    if (window->style & WS_BORDER) return GetSystemMetrics(SM_CXBORDER);
    return 0;
}

// Turns requests that would change nothing into their SWP_NO... flags, so that later steps can go
// by the flags alone. It compares against the window's present state, so setWindowPosition runs it
// again after WM_WINDOWPOSCHANGING, whose handler may have edited the fields.
void fixFlags(Window* window, WINDOWPOS& position) {
    if (window->visible()) position.flags &= ~SWP_SHOWWINDOW;
    else {
        position.flags &= ~SWP_HIDEWINDOW;
        // A window that is hidden and stays so has nothing on the screen to repaint.
        if (!(position.flags & SWP_SHOWWINDOW)) position.flags |= SWP_NOREDRAW;
    }
    const RECT old = window->windowRect;
    // A negative size counts as empty; the clamp comes before the comparison with the old size, so
    // -5 on a window of width 0 is no change.
    if (position.cx < 0) position.cx = 0;
    if (position.cy < 0) position.cy = 0;
    if (old.Width() == position.cx && old.Height() == position.cy) position.flags |= SWP_NOSIZE;
    if (old.Left == position.x && old.Top == position.y) position.flags |= SWP_NOMOVE;
    if (position.hwndInsertAfter == window->handle) position.flags |= SWP_NOZORDER;
    if (window->parent && !(position.flags & SWP_NOZORDER)) {
        // Already where it is asked to go.
        std::lock_guard lock(Desktop::instance().mutex());
        const auto& siblings = window->parent->children;
        const bool topmost = (window->exStyle & WS_EX_TOPMOST) != 0;
        const HWND after = position.hwndInsertAfter;
        if ((after == HWND_TOP && !siblings.empty() && siblings.front() == window) ||
            (after == HWND_TOPMOST && topmost && siblings.front() == window) ||
            (after == HWND_BOTTOM && !siblings.empty() && siblings.back() == window))
            position.flags |= SWP_NOZORDER;
        else if (after == HWND_TOP && !topmost && window->parent == Desktop::instance().desktopWindow()) {
            // A normal window asked to the top can get no higher than just below the topmost band.
            // With children T1, T2, A, B, where T1 and T2 are topmost, A is already in place
            // although T1 is at the front.
            auto firstNormal = std::find_if(siblings.begin(), siblings.end(),
                                            [](Window* w) { return !(w->exStyle & WS_EX_TOPMOST); });
            if (firstNormal != siblings.end() && *firstNormal == window) position.flags |= SWP_NOZORDER;
        }
    }
    // The topmost band belongs to top-level windows, so for a child both requests mean the front
    // of its siblings.
    if (window->isChild()) {
        if (position.hwndInsertAfter == HWND_TOPMOST || position.hwndInsertAfter == HWND_NOTOPMOST)
            position.hwndInsertAfter = HWND_TOP;
    }
}

// Fills the fields that the flags declare unused with the present rectangle, so that the
// WM_WINDOWPOSCHANGING handler and the code after it can read all four numbers whatever the caller
// passed.
void completePosition(Window* window, WINDOWPOS& position) {
    const RECT old = window->windowRect;
    if (position.flags & SWP_NOSIZE) {
        position.cx = old.Width();
        position.cy = old.Height();
    }
    if (position.flags & SWP_NOMOVE) {
        position.x = old.Left;
        position.y = old.Top;
    }
}

// The topmost style is settled before the window is linked in, so that its band is known when its
// place among the siblings is chosen. HWND_TOP and HWND_BOTTOM leave the style as it is.
void applyZOrder(Window* window, HWND insertAfter, UINT flags) {
    if (insertAfter == HWND_TOPMOST) window->exStyle |= WS_EX_TOPMOST;
    else if (insertAfter == HWND_NOTOPMOST) window->exStyle &= ~WS_EX_TOPMOST;
    else if (window->parent == Desktop::instance().desktopWindow() && insertAfter != HWND_TOP && insertAfter != HWND_BOTTOM) {
        // Placed after a normal window, a topmost window leaves the band; after a topmost one, it joins.
        if (Window* after = windowOf(insertAfter)) {
            if (after->exStyle & WS_EX_TOPMOST) window->exStyle |= WS_EX_TOPMOST;
            else window->exStyle &= ~WS_EX_TOPMOST;
        }
    }
    linkIntoParent(window, window->parent, insertAfter);
    const bool toFront = insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST;
    // A window raised to the front would otherwise cover its own dialogs. SWP_NOOWNERZORDER leaves
    // them where they are.
    if (toFront && isTopLevel(window) && !(flags & SWP_NOOWNERZORDER)) bringOwnedAbove(window);
}

// Chooses who becomes active when `leaving` is hidden: its owner if that is visible and enabled,
// otherwise the frontmost suitable window of the same thread. Null means there is none, and is
// passed on to activateWindow as it is.
Window* nextActivationCandidate(Window* leaving) {
    std::lock_guard lock(Desktop::instance().mutex());
    if (leaving->owner && leaving->owner->visible() && !(leaving->owner->style & WS_DISABLED)) return leaving->owner;
    for (Window* candidate : Desktop::instance().desktopWindow()->children) {
        if (candidate == leaving || !candidate->visible() || (candidate->style & WS_DISABLED)) continue;
        if (candidate->threadId != leaving->threadId || (candidate->exStyle & WS_EX_NOACTIVATE)) continue;
        if (candidate->exStyle & WS_EX_TOOLWINDOW) continue;
        return candidate;
    }
    return nullptr;
}

} // namespace

namespace {

// The windows `owner` owns, and theirs in turn, front first as they should stand above it: each
// window's own windows just above it, so that a dialog's own dialog and its box never end up
// under the window they keep waiting, whatever order hiding and activating left them in; windows
// of one owner keep their order.
void ownedInFront(const std::vector<Window*>& siblings, const Window* owner, std::vector<Window*>& inFront,
                  int depth = 0) {
    // Bounds the recursion should a chain of owners run in a circle; deeper windows are left out
    // of the list and keep their place.
    if (depth > 16) return;
    for (Window* sibling : siblings)
        if (sibling->owner == owner && sibling != owner) {
            // The sibling's own windows are listed before the sibling itself, which puts them in
            // front of it. With siblings D1, B, D2, A, where A owns D1 and D2 and D1 owns B, the
            // list for A is B, D1, D2, although B stood behind D1.
            ownedInFront(siblings, sibling, inFront, depth + 1);
            inFront.push_back(sibling);
        }
}

} // namespace

// Needs an owner linked into a parent, whose child list it searches. The new order is worked out
// in full before placeJustAbove starts to change that same list.
void bringOwnedAbove(Window* owner) {
    std::vector<Window*> owned;
    {
        std::lock_guard lock(Desktop::instance().mutex());
        ownedInFront(owner->parent->children, owner, owned);
    }
    placeJustAbove(owner, owned);
}

void placeJustAbove(Window* owner, const std::vector<Window*>& owned) {
    // Each goes in just above the owner, behind those put there before it: front first, the
    // order is kept.
    for (auto it = owned.begin(); it != owned.end(); ++it) {
        // Windows of the other band are skipped: moving a topmost dialog down to a normal owner,
        // or a normal one up into the band, would break the order that keeps topmost windows
        // first.
        if (((*it)->exStyle & WS_EX_TOPMOST) != (owner->exStyle & WS_EX_TOPMOST)) continue;
        std::lock_guard lock(Desktop::instance().mutex());
        auto& siblings = owner->parent->children;
        // Taken out first, then the owner is looked up afresh, since the removal may have shifted
        // it. For owned B, D1, D2 the list A, B, D1, D2 becomes B, A, D1, D2, then B, D1, A, D2,
        // then B, D1, D2, A.
        siblings.erase(std::remove(siblings.begin(), siblings.end(), *it), siblings.end());
        siblings.insert(std::find(siblings.begin(), siblings.end(), owner), *it);
    }
}

// Where a window maximises: a top-level window over the work area, a child window over its
// parent's client area.
RECT maximizeArea(const Window* window) {
    if (window->isChild() && window->parent)
        return Rect(0, 0, window->parent->clientRect.Width(), window->parent->clientRect.Height());
    return primaryWorkArea();
}

// Works out the default limits, then lets the window change them through WM_GETMINMAXINFO. The
// position is relative to the corner of the maximise area, which ShowWindow adds. The handler runs
// arbitrary window code in here.
MINMAXINFO minMaxInfo(Window* window) {
    MINMAXINFO info;
    const RECT work = maximizeArea(window);
    const int frame = frameThickness(window);
    // The frame is pushed outside the area so that the inside fills it: for an area of 1920 by
    // 1040 and a frame of 4 the size is 1928 by 1048 at (-4, -4).
    info.ptMaxSize = POINT{work.Width() + 2 * frame, work.Height() + 2 * frame};
    info.ptMaxPosition = POINT{-frame, -frame};
    info.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    info.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    // The pair (-1, -1) stands for no position set; one coordinate that differs is enough to use
    // both. It is filled in before the message so that the handler has the last word.
    if (window->maximizedPosition.X != -1 || window->maximizedPosition.Y != -1) info.ptMaxPosition = window->maximizedPosition;
    callProcedure(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    // A handler that raises the minimum above the maximum wins with the minimum: 300 against 200
    // gives a maximum of 300.
    info.ptMaxTrackSize.X = std::max(info.ptMaxTrackSize.X, info.ptMinTrackSize.X);
    info.ptMaxTrackSize.Y = std::max(info.ptMaxTrackSize.Y, info.ptMinTrackSize.Y);
    return info;
}

// Applies one position change from start to end: the window is asked, the new rectangles, order
// and visibility are stored, the display is told, repainting is noted, activation is settled and
// the window is informed. Window procedures run along the way and may destroy the window, in which
// case the answer is FALSE. A caller must check the handle before it touches `window` again.
BOOL setWindowPosition(Window* window, WINDOWPOS position) {
    const HWND hwnd = window->handle;
    position.hwnd = hwnd;
    fixFlags(window, position);
    completePosition(window, position);

    if (!(position.flags & SWP_NOSENDCHANGING) && (position.flags & statusFlags) != noPositionChange) {
        callProcedure(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&position));
        // The check goes by handle, since a handle stops being valid at once when its window is
        // destroyed, while the record behind the pointer may linger.
        if (!windowOf(hwnd)) return FALSE;
        // The handler may have changed any field; what it left is obeyed.
        const UINT edited = position.flags;
        fixFlags(window, position);
        position.flags |= edited & (SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER);
        completePosition(window, position);
    }

    const RECT oldWindow = window->windowRect;
    const RECT oldClient = window->clientRect;
    RECT newWindow = Bounds(position.x, position.y, position.cx, position.cy);
    RECT newClient;
    const bool sized = !(position.flags & SWP_NOSIZE);
    // The window is asked for its client area when its size or frame changes. A mere move takes
    // the client rectangle along by the same distance: from (10, 10) to (30, 15) it shifts by 20
    // and 5.
    if (sized || (position.flags & SWP_FRAMECHANGED)) {
        NCCALCSIZE_PARAMS params;
        // The first rectangle goes in as the proposed window rectangle and comes back as the
        // client rectangle; the other two give the handler the old window and client areas.
        params.rgrc[0] = newWindow;
        params.rgrc[1] = oldWindow;
        params.rgrc[2] = oldClient;
        params.lppos = &position;
        callProcedure(window, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
        if (!windowOf(hwnd)) return FALSE;
        newClient = params.rgrc[0];
    } else {
        newClient = oldClient.Offset(newWindow.Left - oldWindow.Left, newWindow.Top - oldWindow.Top);
    }

    window->windowRect = newWindow;
    window->clientRect = newClient;
    // ShowWindow changes the minimise and maximise bits before it calls here, so the place of a
    // minimised or maximised window does not overwrite the rectangle that a restore goes back to.
    if (!(window->style & (WS_MINIMIZE | WS_MAXIMIZE))) window->normalRect = newWindow;
    if (!(position.flags & SWP_NOZORDER)) applyZOrder(window, position.hwndInsertAfter, position.flags);
    if (position.flags & SWP_SHOWWINDOW) {
        window->style |= WS_VISIBLE;
        window->mapped = true;
        // Whether shown or hidden, the window no longer has painting merely blocked, so a layered
        // look kept for that time is given up.
        window->paintingResumed();
    }
    if (position.flags & SWP_HIDEWINDOW) {
        window->style &= ~WS_VISIBLE;
        window->mapped = false;
        window->paintingResumed();
    }
    // Comes after the new rectangle is stored and before the display is told, so that the pixels
    // already have the new size when the window is presented.
    if (sized) resizeBackingStore(window);
    noteWindowChanged(window, !(position.flags & SWP_NOZORDER));
    backend().windowChanged(window);

    // What must be painted again.
    if (!(position.flags & SWP_NOREDRAW)) {
        if (position.flags & SWP_SHOWWINDOW) {
            invalidateWindow(window, nullptr, true, true, true);
        } else if (position.flags & SWP_HIDEWINDOW) {
            // The window's old area now shows what lies behind it, so the parent repaints there.
            if (window->parent) invalidateParentArea(window->parent, oldWindow);
        } else if (window->visible()) {
            if (sized || (position.flags & SWP_FRAMECHANGED)) invalidateWindow(window, nullptr, true, true, false);
            const bool moved = newWindow != oldWindow;
            if (moved && window->parent) {
                // The parent repaints if part of the old area is no longer covered. Shrinking from
                // 100 to 50 wide leaves an intersection of 50, unlike the old rectangle; growing
                // to 200 leaves the whole old rectangle covered, and nothing is done.
                const bool uncovered = newWindow.Intersected(oldWindow) != oldWindow;
                if (uncovered) invalidateParentArea(window->parent, oldWindow);
            }
        }
    } else if (position.flags & SWP_FRAMECHANGED) {
        // With redrawing held back the new frame is just noted for a later paint. A hidden window
        // needs no note, since showing it invalidates its frame as well.
        window->frameNeeded = window->visible();
    }

    // Does not depend on whether something moved: a call without SWP_NOACTIVATE activates a
    // visible top-level window that already stood where it was asked to go.
    if (!(position.flags & (SWP_NOACTIVATE | SWP_HIDEWINDOW)) && isTopLevel(window) && window->visible() &&
        Desktop::instance().currentQueue().active != hwnd) {
        activateWindow(window, false);
        if (!windowOf(hwnd)) return FALSE;
    }

    if ((position.flags & statusFlags) != noPositionChange) {
        WINDOWPOS changed = position;
        // The numbers reported come from the rectangles just stored, not from `position`, which
        // the WM_NCCALCSIZE handler could reach through lppos.
        changed.x = newWindow.Left;
        changed.y = newWindow.Top;
        changed.cx = newWindow.Width();
        changed.cy = newWindow.Height();
        // The two client flags tell the window that its client area kept its size or its place.
        // They are worked out here, which is why SetWindowPos strips them from what callers pass.
        if (newClient.Width() == oldClient.Width() && newClient.Height() == oldClient.Height())
            changed.flags |= SWP_NOCLIENTSIZE;
        if (newClient.TopLeft() == oldClient.TopLeft()) changed.flags |= SWP_NOCLIENTMOVE;
        callProcedure(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&changed));
        if (!windowOf(hwnd)) return FALSE;
    }
    // A hidden active window hands the activation on once it has been told of its new state.
    if ((position.flags & SWP_HIDEWINDOW) && isTopLevel(window) && Desktop::instance().currentQueue().active == hwnd)
        activateWindow(nextActivationCandidate(window), false);
    return TRUE;
}

} // namespace win

using namespace win;

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    Window* window = windowOf(hwnd);
    if (!window || !rect) return FALSE;
    *rect = windowRectOnScreen(window);
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    Window* window = windowOf(hwnd);
    if (!window || !rect) return FALSE;
    *rect = Rect(0, 0, window->clientRect.Width(), window->clientRect.Height());
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
    Window* window = windowOf(hwnd);
    if (!window || !point) return FALSE;
    *point = *point + clientOriginOnScreen(window);
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
    Window* window = windowOf(hwnd);
    if (!window || !point) return FALSE;
    *point = *point - clientOriginOnScreen(window);
    return TRUE;
}

// A null handle stands for the screen. With client origins at (100, 50) and (30, 20) the shift is
// (70, 30), so the point (5, 5) becomes (75, 35). The shift is returned with x in the low word and
// y in the high word; 0 can therefore mean failure or two windows with the same origin.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    Window* source = from ? windowOf(from) : Desktop::instance().desktopWindow();
    Window* target = to ? windowOf(to) : Desktop::instance().desktopWindow();
    if (!source || !target) return 0;
    const POINT delta = clientOriginOnScreen(source) - clientOriginOnScreen(target);
    for (UINT i = 0; i < count; ++i) points[i] = points[i] + delta;
    return MAKELONG(static_cast<WORD>(delta.X), static_cast<WORD>(delta.Y));
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    Window* window = windowOf(hwnd);
    if (!window || window == Desktop::instance().desktopWindow()) return FALSE;
    WINDOWPOS position;
    position.hwnd = hwnd;
    position.hwndInsertAfter = insertAfter;
    position.x = x;
    position.y = y;
    position.cx = cx;
    position.cy = cy;
    position.flags = flags & ~(SWP_NOCLIENTSIZE | SWP_NOCLIENTMOVE | SWP_STATECHANGED);
    return setWindowPosition(window, position);
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

namespace {

// What an HDWP points to. The batch lives until EndDeferWindowPos, or a DeferWindowPos that fails,
// deletes it.
struct DeferredPositions {
    std::vector<WINDOWPOS> positions;
};

} // namespace

HDWP BeginDeferWindowPos(int count) {
    auto* deferred = new DeferredPositions;
    // The count is a hint for the reservation; more windows may be added, and a negative count
    // reserves nothing.
    deferred->positions.reserve(static_cast<std::size_t>(std::max(0, count)));
    return reinterpret_cast<HDWP>(deferred);
}

HDWP DeferWindowPos(HDWP info, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    auto* deferred = reinterpret_cast<DeferredPositions*>(info);
    if (!deferred) return nullptr;
    if (!IsWindow(hwnd)) {
        // A window that does not exist ends the whole batch: the old handle is dead after the null
        // answer and must not be passed to EndDeferWindowPos.
        delete deferred;
        return nullptr;
    }
    // A second request for the same window replaces the first entirely, flags included, and keeps
    // its turn in the order.
    for (WINDOWPOS& position : deferred->positions) {
        if (position.hwnd == hwnd) {
            position = WINDOWPOS{hwnd, insertAfter, x, y, cx, cy, flags};
            return info;
        }
    }
    deferred->positions.push_back(WINDOWPOS{hwnd, insertAfter, x, y, cx, cy, flags});
    return info;
}

BOOL EndDeferWindowPos(HDWP info) {
    // Takes the batch over, so it is freed on return and the handle cannot be used again.
    std::unique_ptr<DeferredPositions> deferred(reinterpret_cast<DeferredPositions*>(info));
    if (!deferred) return FALSE;
    // One refusal, for example of a window destroyed since it was added, does not stop the rest;
    // it just turns the answer to FALSE.
    BOOL all = TRUE;
    for (const WINDOWPOS& p : deferred->positions)
        if (!SetWindowPos(p.hwnd, p.hwndInsertAfter, p.x, p.y, p.cx, p.cy, p.flags)) all = FALSE;
    return all;
}

namespace {

// Out of sight, or the first place along the bottom of the work area, from the left, that no other
// minimised window takes.
POINT minimizedPlace(const Window* window) {
    if (!platformSettings().minimizedCaptionsShown || !isTopLevel(window)) return POINT{-32000, -32000};
    const RECT work = primaryWorkArea();
    const int width = GetSystemMetrics(SM_CXMINIMIZED);
    const POINT first{work.Left, work.Bottom - GetSystemMetrics(SM_CYMINIMIZED)};
    // Other programs' bars on the same display, asked before the tree's lock.
    const std::vector<RECT> others = backend().othersMinimizedPlaces();
    std::lock_guard lock(Desktop::instance().mutex());
    // Places lie one caption width apart, as long as a whole one fits. For a work area from 0 to
    // 1000 and a width of 160 they start at 0, 160 and so on up to 800; 960 would reach to 1120.
    for (POINT at = first; at.X + width <= work.Right; at.X += width) {
        const auto& tops = Desktop::instance().desktopWindow()->children;
        // A place counts as taken if a minimised window has its top-left corner exactly there; one
        // standing elsewhere blocks nothing, even if it overlaps.
        const bool taken = std::any_of(tops.begin(), tops.end(), [&](const Window* other) {
            return other != window && (other->style & WS_MINIMIZE) && other->windowRect.TopLeft() == at;
        }) || std::any_of(others.begin(), others.end(), [&](const RECT& other) { return other.TopLeft() == at; });
        if (!taken) return at;
    }
    // With the row full, windows share the first place.
    return first;
}

} // namespace

// Turns a show command into style bits, a target rectangle and flags, and leaves the rest to
// setWindowPosition. Returns whether the window was visible before, not whether the call
// succeeded.
BOOL ShowWindow(HWND hwnd, int command) {
    Window* window = windowOf(hwnd);
    if (!window || window == Desktop::instance().desktopWindow()) return FALSE;
    const bool wasVisible = window->visible();
    const bool child = window->isChild();
    // Must come before the early returns below: hiding a dialog that is already hidden with its
    // minimised owner changes nothing on the screen, but it marks the dialog as closed by the
    // program, so that it does not return with the owner.
    if (!child) shownOrHiddenByTheProgram(window, command != SW_HIDE);
    UINT flags = 0;
    RECT target = window->windowRect;
    bool show = true;
    bool stateChange = false;
    // Both are the state on entry. The steps below change the style bits but go on testing these,
    // so that they know where the window came from.
    const bool minimized = (window->style & WS_MINIMIZE) != 0;
    const bool maximized = (window->style & WS_MAXIMIZE) != 0;

    auto minimize = [&] {
        // Minimising again must leave the saved rectangle and the maximised mark alone, since the
        // window rectangle is by then that of the minimised window.
        if (!minimized) {
            if (!maximized) window->normalRect = window->windowRect;
            restoreToMaximized()[hwnd] = maximized;
            window->style = (window->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
            stateChange = true;
        }
        const POINT at = window->minimizedPosition.X != -1 ? window->minimizedPosition : minimizedPlace(window);
        target = Bounds(at.X, at.Y, GetSystemMetrics(SM_CXMINIMIZED), GetSystemMetrics(SM_CYMINIMIZED));
    };
    auto maximize = [&] {
        if (!maximized) {
            // Coming from the minimised state, the window rectangle is the minimised one;
            // normalRect already holds the right value.
            if (!minimized) window->normalRect = window->windowRect;
            window->style = (window->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
            stateChange = true;
        }
        // Worked out even if the window is already maximised, so that a repeated command fits it
        // to the present work area.
        const MINMAXINFO info = minMaxInfo(window);
        const RECT work = maximizeArea(window);
        target = Bounds(work.Left + info.ptMaxPosition.X, work.Top + info.ptMaxPosition.Y, info.ptMaxSize.X, info.ptMaxSize.Y);
    };
    auto restore = [&] {
        // A window maximised and then minimised takes two restores: the first finds the mark,
        // maximises it and erases the mark; the second goes to normalRect.
        if (minimized && restoreToMaximized()[hwnd]) {
            window->style &= ~WS_MINIMIZE;
            window->style |= WS_MAXIMIZE;
            const MINMAXINFO info = minMaxInfo(window);
            const RECT work = maximizeArea(window);
            target = Bounds(work.Left + info.ptMaxPosition.X, work.Top + info.ptMaxPosition.Y, info.ptMaxSize.X, info.ptMaxSize.Y);
            stateChange = true;
        } else if (minimized || maximized) {
            window->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
            target = window->normalRect;
            stateChange = true;
        }
        restoreToMaximized().erase(hwnd);
    };

    switch (command) {
    case SW_HIDE:
        if (!wasVisible) return FALSE;
        show = false;
        flags = SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE;
        if (child || Desktop::instance().currentQueue().active != hwnd) flags |= SWP_NOACTIVATE | SWP_NOZORDER;
        break;
    case SW_SHOWMINNOACTIVE:
    case SW_MINIMIZE:
        flags = SWP_SHOWWINDOW | SWP_NOACTIVATE;
        minimize();
        break;
    case SW_SHOWMINIMIZED:
        flags = SWP_SHOWWINDOW;
        minimize();
        break;
    case SW_SHOWMAXIMIZED:
        flags = SWP_SHOWWINDOW;
        maximize();
        break;
    case SW_SHOWNA:
        flags = SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER;
        break;
    case SW_SHOW:
        // Keeps a minimised or maximised window in that state, but brings a top-level window to
        // the front and activates it.
        flags = SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE;
        break;
    case SW_SHOWNOACTIVATE:
        flags = SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOZORDER;
        restore();
        if (!stateChange) flags |= SWP_NOSIZE | SWP_NOMOVE;
        break;
    // Commands without a case of their own end up here too and act as a restore.
    default:  // SW_SHOWNORMAL, SW_RESTORE, SW_SHOWDEFAULT
        flags = SWP_SHOWWINDOW;
        restore();
        if (!stateChange) flags |= SWP_NOSIZE | SWP_NOMOVE;
        break;
    }
    // SWP_FRAMECHANGED has the client area worked out again even if the rectangle stays the same,
    // since the frame may differ between the states.
    if (stateChange) flags |= SWP_FRAMECHANGED | SWP_STATECHANGED;
    if (child) flags |= SWP_NOACTIVATE | SWP_NOZORDER;
    if (command == SW_MINIMIZE && Desktop::instance().currentQueue().active == hwnd) flags |= SWP_NOACTIVATE;

    if (show != wasVisible) {
        // Sent just when visibility flips. The lParam of 0 says that the change comes from a
        // ShowWindow call and not from the owner's minimising or restoring.
        SendMessage(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        if (!IsWindow(hwnd)) return wasVisible;
    }
    if (show == wasVisible && !stateChange && !(flags & SWP_SHOWWINDOW)) return wasVisible;
    // A visible window has nothing left to do here under SW_SHOWNA, for instance. SW_SHOW on a
    // top-level window goes on, because it lacks SWP_NOZORDER and may still have to raise and
    // activate it.
    if (show == wasVisible && !stateChange && (flags & SWP_NOSIZE) && (flags & SWP_NOZORDER)) return wasVisible;

    WINDOWPOS position{hwnd, HWND_TOP, target.Left, target.Top, target.Width(), target.Height(),
                       flags & ~SWP_STATECHANGED};
    setWindowPosition(window, position);
    if (!IsWindow(hwnd)) return wasVisible;

    // Owned popups, and the windows they own in turn (a box raised by a dialog), go away while
    // their owner is minimised and come back with it.
    if (stateChange && isTopLevel(window)) {
        // Runs once the window's own change is complete, and calls into other windows, so the
        // handle is checked again afterwards.
        followOwnerState(window);
        if (!IsWindow(hwnd)) return wasVisible;
    }
    if (command == SW_MINIMIZE && Desktop::instance().currentQueue().active == hwnd) {
        // A minimised window gives the activation away.
        Window* next = nullptr;
        {
            std::lock_guard lock(Desktop::instance().mutex());
            // By now followOwnerState has run, so the windows hidden with this one fail the
            // visible() test. Minimised windows are passed over as well; with no candidate left,
            // null is handed on.
            for (Window* candidate : Desktop::instance().desktopWindow()->children)
                if (candidate != window && candidate->visible() && !(candidate->style & (WS_DISABLED | WS_MINIMIZE)) &&
                    candidate->threadId == window->threadId && !(candidate->exStyle & WS_EX_TOOLWINDOW)) {
                    next = candidate;
                    break;
                }
        }
        activateWindow(next, false);
    }
    // Keyboard input must not stay with a hidden child or something inside it, so the focus moves
    // up to the parent.
    if (!show && child && (GetFocus() == hwnd || IsChild(hwnd, GetFocus()))) SetFocus(window->parent->handle);
    return wasVisible;
}

// Without SWP_NOACTIVATE, this also activates a visible top-level window.
BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
    Window* window = windowOf(hwnd);
    if (!window || !placement) return FALSE;
    placement->flags = 0;
    if (window->style & WS_MINIMIZE) placement->showCmd = SW_SHOWMINIMIZED;
    else if (window->style & WS_MAXIMIZE) placement->showCmd = SW_SHOWMAXIMIZED;
    else placement->showCmd = SW_SHOWNORMAL;
    placement->ptMinPosition = window->minimizedPosition;
    placement->ptMaxPosition = window->maximizedPosition;
    // Gives the rectangle the window has in its normal state, even while it is minimised or
    // maximised.
    placement->rcNormalPosition = (window->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? window->normalRect : window->windowRect;
    return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement) {
    Window* window = windowOf(hwnd);
    if (!window || !placement) return FALSE;
    window->minimizedPosition = placement->ptMinPosition;
    window->maximizedPosition = placement->ptMaxPosition;
    const RECT normal = placement->rcNormalPosition;
    // A window in its normal state moves at once; otherwise the rectangle is just stored for a
    // later restore.
    if (!(window->style & (WS_MINIMIZE | WS_MAXIMIZE)))
        SetWindowPos(hwnd, nullptr, normal.Left, normal.Top, normal.Width(), normal.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    // Must be set before ShowWindow, whose restore step takes its target from it.
    window->normalRect = normal;
    ShowWindow(hwnd, static_cast<int>(placement->showCmd));
    return TRUE;
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect) return FALSE;
    // The standard scroll bars are not counted, so a caller that wants them must add their size.
    style &= ~(WS_VSCROLL | WS_HSCROLL);
    // Neither child nor popup means an overlapped window, which has a caption even if the style
    // does not ask for it.
    if (!(style & (WS_CHILD | WS_POPUP))) style |= WS_CAPTION;
    // The client rectangle of a window at the origin gives the frame on each side; a menu counts
    // as one line of menu bar.
    const RECT big = Rect(0, 0, 10000, 10000);
    const RECT client = nonClientLayout(style, exStyle, menu ? GetSystemMetrics(SM_CYMENU) : 0, big).client;
    // If the client area of the big window is (4, 24) to (9996, 9996), the rectangle grows by 4 on
    // the left, right and bottom and by 24 at the top: (0, 0, 200, 100) becomes (-4, -24, 204,
    // 104).
    rect->Left -= client.Left;
    rect->Top -= client.Top;
    rect->Right += big.Right - client.Right;
    rect->Bottom += big.Bottom - client.Bottom;
    return TRUE;
}
