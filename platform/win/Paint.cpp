// Update areas and the painting messages: invalidation, validation, WM_NCPAINT, WM_ERASEBKGND
// and WM_PAINT, BeginPaint/EndPaint and RedrawWindow. The update area of a window is kept as the
// bounding rectangle of what was invalidated, in client coordinates.

#include <algorithm>

#include "platform/win/Caret.h"
#include "platform/win/WindowManager.h"

namespace win {

namespace {

// The client area moved to the origin, the coordinates updateRect is kept in.
RECT clientBounds(const Window* window) { return Rect(0, 0, window->clientRect.Width(), window->clientRect.Height()); }

bool hasNonClientArea(const Window* window) { return window->clientRect != window->windowRect; }

// Children are included unless the flags say otherwise; without flags, only when the parent
// does not clip them.
bool includeChildren(const Window* window, UINT flags) {
    // RDW_ALLCHILDREN wins when both child flags are given.
    if (flags & RDW_ALLCHILDREN) return true;
    if (flags & RDW_NOCHILDREN) return false;
    return !(window->style & WS_CLIPCHILDREN);
}

void invalidateArea(Window* window, const RECT& clientArea, UINT flags);

// Hands an area of the parent down to each visible child it touches. A child's rectangles are in
// the parent's client coordinates, so subtracting its client corner gives its own. With a child at
// (10,10)-(60,60), client from (12,30), and the area (0,0)-(40,40), the overlap is
// (10,10)-(40,40), or (-2,-20)-(28,10) for the child, which invalidateArea clips to (0,0)-(28,10).
void invalidateChildrenUnder(Window* window, const RECT& clientArea, UINT flags) {
    for (Window* child : std::vector<Window*>(window->children)) {
        if (!child->visible()) continue;
        const RECT overlap = child->windowRect.Intersected(clientArea);
        if (overlap.IsEmpty()) continue;
        const RECT inChild = overlap.Offset(-child->clientRect.Left, -child->clientRect.Top);
        UINT childFlags = flags;
        // An overlap that is not wholly inside the child's client rectangle also touches its
        // frame, so the frame is marked too.
        if (overlap != child->clientRect.Intersected(overlap) && (flags & RDW_INVALIDATE)) childFlags |= RDW_FRAME;
        invalidateArea(child, inChild, childFlags);
    }
}

// Applies the flags to one window's pending state, then to the children beneath the area. A hidden
// window records nothing, and neither do its children.
void invalidateArea(Window* window, const RECT& clientArea, UINT flags) {
    if (!window->visible()) return;
    const RECT area = clientArea.Intersected(clientBounds(window));
    bool changed = false;
    if (flags & RDW_INVALIDATE) {
        if (!area.IsEmpty()) {
            // Only a bounding box is kept: (0,0)-(10,10) joined with (90,90)-(100,100) makes all
            // of (0,0)-(100,100) pending.
            window->updateRect = window->updateRect.United(area);
            if (flags & RDW_ERASE) window->eraseNeeded = true;
            changed = true;
        }
        if ((flags & RDW_FRAME) && hasNonClientArea(window)) {
            window->frameNeeded = true;
            changed = true;
        }
    }
    if (flags & RDW_INTERNALPAINT) {
        window->internalPaint = true;
        changed = true;
    }
    if (flags & RDW_VALIDATE) {
        // A box cannot have a piece cut out, so validation counts only when it covers the whole
        // pending area; a smaller one leaves it as it was.
        if (!area.IsEmpty() && area.Intersected(window->updateRect) == window->updateRect) {
            window->updateRect = RECT();
            window->eraseNeeded = false;
        }
        if (flags & RDW_NOFRAME) window->frameNeeded = false;
        if (flags & RDW_NOERASE) window->eraseNeeded = false;
    }
    if (flags & RDW_NOINTERNALPAINT) window->internalPaint = false;
    // Only added work is announced; validating alone notifies nobody.
    if (changed) notifyPaintPending(window);
    // RDW_FRAME is taken off because invalidateChildrenUnder decides for each child whether its
    // own frame was touched.
    if (includeChildren(window, flags)) invalidateChildrenUnder(window, area, flags & ~RDW_FRAME);
}

// The mark is cleared before the call, so a frame invalidated again by the handler stays pending.
// The 1 in place of a region means the whole frame.
void sendNonClientPaint(Window* window) {
    if (!window->frameNeeded) return;
    window->frameNeeded = false;
    callProcedure(window, WM_NCPAINT, 1, 0);
}

// Sends the frame message, then the background one, but leaves updateRect alone, so WM_PAINT is
// still due. The handle is saved first because a handler may destroy the window.
void eraseNow(Window* window) {
    const HWND hwnd = window->handle;
    sendNonClientPaint(window);
    if (!IsWindow(hwnd) || !window->eraseNeeded) return;
    window->eraseNeeded = false;
    RECT clip = window->updateRect;
    HDC dc = acquireWindowDC(window, false, &clip);
    callProcedure(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    if (IsWindow(hwnd)) releaseWindowDC(dc);
}

// Delivers pending painting at once, a parent before its children. RDW_UPDATENOW takes precedence
// over RDW_ERASENOW.
void updateNow(Window* window, UINT flags) {
    const HWND hwnd = window->handle;
    if (!window->visible()) return;
    if (flags & RDW_UPDATENOW) {
        if (!window->updateRect.IsEmpty() || window->internalPaint || window->frameNeeded) {
            // When only the frame is due, WM_NCPAINT is enough and the program gets no WM_PAINT.
            if (window->updateRect.IsEmpty() && !window->internalPaint) sendNonClientPaint(window);
            else {
                callProcedure(window, WM_PAINT, 0, 0);
                if (!IsWindow(hwnd)) return;
                // Cleared here for handlers that never call BeginPaint. The update area is not, so
                // it stays pending until it is validated.
                window->internalPaint = false;
            }
        }
    } else if (flags & RDW_ERASENOW) {
        eraseNow(window);
    }
    if (!IsWindow(hwnd)) return;
    if (includeChildren(window, flags))
        for (Window* child : std::vector<Window*>(window->children))
            if (IsWindow(child->handle)) updateNow(child, flags);
}

} // namespace

// A null rectangle means the whole client area. The children argument overrides the parent's
// WS_CLIPCHILDREN style either way.
void invalidateWindow(Window* window, const RECT* clientRect, bool erase, bool frame, bool children) {
    const RECT area = clientRect ? *clientRect : clientBounds(window);
    UINT flags = RDW_INVALIDATE | (erase ? RDW_ERASE : 0) | (frame ? RDW_FRAME : 0);
    flags |= children ? RDW_ALLCHILDREN : RDW_NOCHILDREN;
    invalidateArea(window, area, flags);
}

void invalidateParentArea(Window* parent, const RECT& rectInParentClient) {
    // Top-level windows keep their pixels in their backing stores: what a top-level window
    // uncovers is composed again, not painted again.
    if (parent == Desktop::instance().desktopWindow()) return;
    // Siblings under the uncovered area are children of this parent, so RDW_ALLCHILDREN reaches
    // them even when the parent clips its children.
    invalidateArea(parent, rectInParentClient, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

} // namespace win

using namespace win;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    return RedrawWindow(hwnd, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    return RedrawWindow(hwnd, rect, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}

// Changes the pending state first and paints afterwards, so an area invalidated with RDW_UPDATENOW
// is painted within the same call.
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
    Window* window = hwnd ? windowOf(hwnd) : Desktop::instance().desktopWindow();
    if (!window) return FALSE;
    // For the desktop, or a null handle, the rectangle and region are dropped: each top-level
    // window of the calling thread gets the flags for its whole client area.
    if (window == Desktop::instance().desktopWindow()) {
        for (Window* top : std::vector<Window*>(window->children))
            if (top->threadId == GetCurrentThreadId()) RedrawWindow(top->handle, nullptr, nullptr, flags);
        return TRUE;
    }
    RECT area = Rect(0, 0, window->clientRect.Width(), window->clientRect.Height());
    // A rectangle wins over a region, and a region counts only by its bounds.
    if (rect) area = *rect;
    else if (region) area = regionBounds(region);
    if (flags & (RDW_INVALIDATE | RDW_VALIDATE | RDW_INTERNALPAINT | RDW_NOINTERNALPAINT))
        invalidateArea(window, area, flags);
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) updateNow(window, flags);
    return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
    return RedrawWindow(hwnd, nullptr, region, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL ValidateRgn(HWND hwnd, HRGN region) {
    return RedrawWindow(hwnd, nullptr, region, RDW_VALIDATE | RDW_NOCHILDREN);
}

// Descendants with something pending are painted too, even under a parent that clips its children.
BOOL UpdateWindow(HWND hwnd) { return RedrawWindow(hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN); }

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase) {
    Window* window = windowOf(hwnd);
    if (!window) return FALSE;
    // Reading the area does not validate it.
    if (rect) *rect = window->updateRect;
    if (erase && window->eraseNeeded) eraseNow(window);
    return window->updateRect.IsEmpty() ? FALSE : TRUE;
}

// Takes over the pending state and clears it before the erase message goes out, so whatever a
// handler invalidates meanwhile stays pending for another WM_PAINT. The frame goes first, and its
// handler may destroy the window, hence the second check.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
    Window* window = windowOf(hwnd);
    if (!window || !paint) return nullptr;
    sendNonClientPaint(window);
    if (!IsWindow(hwnd)) return nullptr;
    *paint = PAINTSTRUCT();
    paint->rcPaint = window->updateRect;
    const bool erase = window->eraseNeeded;
    window->updateRect = RECT();
    window->eraseNeeded = false;
    window->internalPaint = false;
    RECT clip = paint->rcPaint;
    // EndPaint makes the matching caretAfterPaint call, so each successful BeginPaint needs its
    // EndPaint.
    caretBeforePaint(hwnd);
    HDC dc = acquireWindowDC(window, false, &clip);
    paint->hdc = dc;
    if (erase) {
        // fErase tells the painter that nobody erased the background.
        paint->fErase = callProcedure(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    }
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
    if (paint && paint->hdc) releaseWindowDC(paint->hdc);
    caretAfterPaint(hwnd);
    return TRUE;
}

// One window at a time holds the lock: another is refused until a null handle releases it, while
// the holder may ask again.
BOOL LockWindowUpdate(HWND hwnd) {
    Desktop& desktop = Desktop::instance();
    if (hwnd && desktop.lockedWindow && desktop.lockedWindow != hwnd) return FALSE;
    desktop.lockedWindow = hwnd;
    return TRUE;
}

HDC GetDC(HWND hwnd) { return GetDCEx(hwnd, nullptr, DCX_CACHE); }

HDC GetWindowDC(HWND hwnd) { return GetDCEx(hwnd, nullptr, DCX_CACHE | DCX_WINDOW); }

// Every window keeps its own pixels, so children and siblings never need clipping out: the
// DCX_CLIP* and DCX_CACHE flags change nothing. DCX_INTERSECTRGN and DCX_EXCLUDERGN limit the DC
// by the region (screen coordinates, as WM_NCPAINT gives it); the region stays the caller's.
HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags) {
    Window* window = hwnd ? windowOf(hwnd) : Desktop::instance().desktopWindow();
    if (!window) return nullptr;
    // A region handle of 1 is WM_NCPAINT's mark for the whole frame, not a real region. A handler
    // may pass it straight on and gets an unlimited DC.
    const bool limited = clip && reinterpret_cast<std::uintptr_t>(clip) > 1 && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN));
    HDC dc = acquireWindowDC(window, (flags & DCX_WINDOW) != 0, nullptr, limited ? clip : nullptr, (flags & DCX_EXCLUDERGN) != 0);
    if (dc && (flags & DCX_VALIDATE) && !(flags & DCX_WINDOW)) ValidateRect(hwnd, nullptr);
    return dc;
}

// The DC alone is enough to release it, so the window argument is ignored.
int ReleaseDC(HWND, HDC dc) {
    if (!dc) return 0;
    releaseWindowDC(dc);
    return 1;
}

HWND WindowFromDC(HDC dc) {
    Window* window = windowOfDC(dc);
    return window ? window->handle : nullptr;
}
