// Backing stores and device contexts of windows, window regions, and the default painting of
// DefWindowProc (class background, classic frame and caption).

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "platform/win/Backend.h"
#include "platform/win/Gdi.h"
#include "platform/win/GdiDevice.h"
#include "platform/win/GdiObjects.h"
#include "platform/win/MenuModel.h"
#include "platform/win/Metrics.h"
#include "platform/win/Screen.h"
#include "platform/win/SysColors.h"
#include "platform/win/ScrollBars.h"
#include "platform/win/WindowManager.h"

namespace win {

namespace {

// What must be remembered about a DC between acquireWindowDC and releaseWindowDC. Its region can
// be rebuilt from this when the window's size or shape changes while the DC is open.
struct OpenDC {
    Window* window = nullptr;
    bool whole = false;
    bool screen = false;
    // A screen DC's own picture of the screen and the pixels it started from.
    HBITMAP screenPicture = nullptr;
    std::vector<std::uint32_t> before;
    // A region that GetDCEx intersected or excluded (surface pixels), kept while the DC lives.
    HRGN extra = nullptr;
    bool excludeExtra = false;
};

// The mutex guards the map and is not recursive: code holding it must not call openDC or
// windowOfDC, which lock it themselves.
struct DcTable {
    std::mutex mutex;
    std::map<HDC, OpenDC> open;
};

DcTable& dcs() {
    static DcTable table;
    return table;
}

// The part of the window's surface a DC may touch, in surface pixels.
HRGN systemRegionFor(Window* window, bool whole, const RECT* clip, HRGN extra = nullptr, bool exclude = false) {
    // Everything here is relative to the window's corner, as the surface's pixels are. `clip` is
    // relative to the DC's origin and is shifted: with the client area at (4, 24), a clip from
    // (10, 10) starts at (14, 34). The caller must delete the returned region.
    const RECT bounds = Rect(0, 0, window->windowRect.Width(), window->windowRect.Height());
    RECT area = bounds;
    POINT origin{0, 0};
    if (!whole) {
        origin = window->clientRect.TopLeft() - window->windowRect.TopLeft();
        area = Bounds(origin.X, origin.Y, window->clientRect.Width(), window->clientRect.Height());
    }
    if (clip) area = area.Intersected(clip->Offset(origin.X, origin.Y));
    HRGN region = CreateRectRgn(area.Left, area.Top, area.Right, area.Bottom);
    if (window->windowRegion) CombineRgn(region, region, window->windowRegion, RGN_AND);
    if (extra) CombineRgn(region, region, extra, exclude ? RGN_DIFF : RGN_AND);
    return region;
}

// Returns a copy, so that the caller can go on without the lock. An unknown DC gives a default
// entry whose window is null.
OpenDC openDC(HDC dc) {
    std::lock_guard lock(dcs().mutex);
    auto found = dcs().open.find(dc);
    return found == dcs().open.end() ? OpenDC() : found->second;
}

} // namespace

HDC acquireWindowDC(Window* window, bool wholeWindow, const RECT* clip) {
    return acquireWindowDC(window, wholeWindow, clip, nullptr, false);
}

// A normal window's DC draws into its backing store; the desktop's draws into a picture of the
// screen, which releaseWindowDC hands back. `screenRegion` is copied and stays the caller's.
HDC acquireWindowDC(Window* window, bool wholeWindow, const RECT* clip, HRGN screenRegion, bool excludeRegion) {
    if (!window) return nullptr;
    if (window == Desktop::instance().desktopWindow()) {
        OpenDC open;
        open.window = window;
        open.whole = true;
        open.screen = true;
        open.screenPicture = beginScreenDrawing(&open.before);
        HRGN limit = nullptr;
        if (screenRegion) {
            const RECT screen = virtualScreenRect();
            // The region is combined with the full screen area so that excluding also works: the
            // result is then the screen less the region.
            limit = CreateRectRgn(0, 0, screen.Width(), screen.Height());
            HRGN shifted = CreateRectRgn(0, 0, 0, 0);
            CombineRgn(shifted, screenRegion, nullptr, RGN_COPY);
            // The picture's pixels start at 0 even when the virtual screen does not: with a
            // monitor to the left starting at -1920, x = -1920 becomes 0.
            OffsetRgn(shifted, -screen.Left, -screen.Top);
            CombineRgn(limit, limit, shifted, excludeRegion ? RGN_DIFF : RGN_AND);
            DeleteObject(shifted);
        }
        HDC dc = gdi::CreateDeviceDC(open.screenPicture, POINT{0, 0}, limit, window);
        if (limit) DeleteObject(limit);
        std::lock_guard lock(dcs().mutex);
        dcs().open[dc] = std::move(open);
        return dc;
    }
    // The store is made on first use; if that fails the caller gets a null DC.
    if (!window->backingStore) resizeBackingStore(window);
    if (!window->backingStore) return nullptr;
    const POINT origin = wholeWindow ? POINT{0, 0} : window->clientRect.TopLeft() - window->windowRect.TopLeft();
    HRGN extra = nullptr;
    if (screenRegion) {
        // The region is given in screen coordinates; the surface's pixels start at the window.
        extra = CreateRectRgn(0, 0, 0, 0);
        CombineRgn(extra, screenRegion, nullptr, RGN_COPY);
        const RECT bounds = windowRectOnScreen(window);
        // For a window at (300, 200) on the screen, a region starting at (310, 220) starts at (10,
        // 20) in the surface.
        OffsetRgn(extra, -bounds.Left, -bounds.Top);
    }
    HRGN system = systemRegionFor(window, wholeWindow, clip, extra, excludeRegion);
    HDC dc = gdi::CreateDeviceDC(window->backingStore, origin, system, window);
    DeleteObject(system);
    OpenDC open;
    open.window = window;
    open.whole = wholeWindow;
    // The entry takes over this region and it is freed with the DC. Until then resizeBackingStore
    // and SetWindowRgn need it to work out the DC's limits again.
    open.extra = extra;
    open.excludeExtra = excludeRegion;
    std::lock_guard lock(dcs().mutex);
    dcs().open[dc] = std::move(open);
    return dc;
}

// First reports what was drawn, then removes the entry, then frees what it owned. A DC that is not
// in the table, for instance one already released, is left alone.
void releaseWindowDC(HDC dc) {
    // Only the window's entry is read here: a screen DC's entry holds a picture of the screen.
    Window* drawnOn = nullptr;
    {
        std::lock_guard lock(dcs().mutex);
        auto found = dcs().open.find(dc);
        if (found != dcs().open.end() && !found->second.screen) drawnOn = found->second.window;
    }
    // The display is told only of what the DC changed (a DC taken to measure text changed nothing).
    if (drawnOn && drawnOn->backingStore && noteDrawn(drawnOn, gdi::TakeTouchedPixels(drawnOn->backingStore)))
        backend().surfaceChanged(drawnOn);
    std::map<HDC, OpenDC>::node_type entry;
    {
        std::lock_guard lock(dcs().mutex);
        // Extracting the node takes the entry out without copying the saved screen pixels, and
        // lets the freeing below run outside the lock.
        entry = dcs().open.extract(dc);
    }
    if (!entry) return;
    // The DC goes first, so that it no longer draws on the screen picture when that is handed
    // back.
    DeleteDC(dc);
    OpenDC& closed = entry.mapped();
    if (closed.screenPicture) endScreenDrawing(closed.screenPicture, std::move(closed.before));
    if (closed.extra) DeleteObject(closed.extra);
}

Window* windowOfDC(HDC dc) {
    std::lock_guard lock(dcs().mutex);
    auto found = dcs().open.find(dc);
    return found == dcs().open.end() ? nullptr : found->second.window;
}

// Gives an empty rectangle both for a null region and for a handle GetRgnBox rejects with 0.
RECT regionBounds(HRGN region) {
    RECT box;
    if (!region || GetRgnBox(region, &box) == 0) return RECT();
    return box;
}

// Brings the store to the window's present size, keeping the old picture and any open DCs. Does
// nothing if the size already fits; the desktop has no store here.
void resizeBackingStore(Window* window) {
    if (window == Desktop::instance().desktopWindow()) return;
    // A window of no width or height still gets a store of one pixel.
    const int width = std::max(1, window->windowRect.Width());
    const int height = std::max(1, window->windowRect.Height());
    if (window->backingStore) {
        BITMAP info;
        if (GetObject(window->backingStore, sizeof info, &info) && info.bmWidth == width && info.bmHeight == height) return;
    }
    HBITMAP fresh = CreateCompatibleBitmap(nullptr, width, height);
    // On failure the old store, if there is one, stays in use at its old size.
    if (!fresh) return;
    gdi::TrackTouchedPixels(fresh);
    HBITMAP old = window->backingStore;
    if (old) {
        // What was drawn stays where it was; the new part waits for painting.
        HDC to = CreateCompatibleDC(nullptr);
        HDC from = CreateCompatibleDC(nullptr);
        HGDIOBJ keepTo = SelectObject(to, fresh);
        HGDIOBJ keepFrom = SelectObject(from, old);
        BitBlt(to, 0, 0, width, height, from, 0, 0, SRCCOPY);
        // Both bitmaps are taken out of the DCs again: GDI will not delete a bitmap while it is
        // selected, and `old` is deleted below.
        SelectObject(to, keepTo);
        SelectObject(from, keepFrom);
        DeleteDC(to);
        DeleteDC(from);
    }
    window->backingStore = fresh;
    std::vector<HDC> update;
    {
        std::lock_guard lock(dcs().mutex);
        // Handles are only collected under the lock, because openDC in the next loop takes it
        // again.
        for (auto& [dc, open] : dcs().open)
            if (open.window == window) update.push_back(dc);
    }
    for (HDC dc : update) {
        gdi::SetDeviceDCSurface(dc, fresh);
        const OpenDC open = openDC(dc);
        // The limits depend on the window's size, so each open DC gets new ones along with the new
        // surface.
        HRGN system = systemRegionFor(window, open.whole, nullptr, open.extra, open.excludeExtra);
        gdi::SetDeviceDCSystemRegion(dc, system);
        DeleteObject(system);
    }
    // Only now has every open DC of the window been moved to the new surface, so nothing draws on
    // the old one any more.
    if (old) DeleteObject(old);
}

// Ends all drawing on the window. Its open DCs are deleted before the store they draw on, and the
// handles are set to null so that a repeated call finds nothing left to delete.
void discardBackingStore(Window* window) {
    {
        std::lock_guard lock(dcs().mutex);
        for (auto it = dcs().open.begin(); it != dcs().open.end();) {
            if (it->second.window == window) {
                DeleteDC(it->first);
                if (it->second.extra) DeleteObject(it->second.extra);
                it = dcs().open.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (window->backingStore) DeleteObject(window->backingStore);
    window->backingStore = nullptr;
    if (window->layeredPicture) DeleteObject(window->layeredPicture);
    window->layeredPicture = nullptr;
    if (window->windowRegion) DeleteObject(window->windowRegion);
    window->windowRegion = nullptr;
}

// Without a region every point counts as inside; the window's rectangle is not checked here.
bool windowRegionContains(const Window* window, POINT windowRelative) {
    return !window->windowRegion || PtInRegion(window->windowRegion, windowRelative.X, windowRelative.Y);
}

// The area starts at (0, 0), so `dc` must have its origin at the client area. False means that
// nothing was painted.
bool eraseWithClassBackground(Window* window, HDC dc) {
    HBRUSH brush = window->windowClass->background;
    if (!brush || !dc) return false;
    // A class brush may be given as a system colour index plus one.
    const auto value = reinterpret_cast<std::uintptr_t>(brush);
    // For example, COLOR_WINDOW + 1 is 6 and gives colour index 5. The added one keeps index 0
    // distinct from a null brush, which was turned away above.
    if (value <= 31) brush = GetSysColorBrush(static_cast<int>(value) - 1);
    RECT area = Rect(0, 0, window->clientRect.Width(), window->clientRect.Height());
    FillRect(dc, &area, brush);
    return true;
}

namespace {

void drawCaption(Window* window, HDC dc, const NonClientLayout& layout, bool active) {
    if (layout.caption.IsEmpty()) return;
    RECT caption = layout.caption;
    caption.Bottom -= 1;  // the line between caption and the rest
    FillRect(dc, &caption, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    RECT line = Rect(layout.caption.Left, layout.caption.Bottom - 1, layout.caption.Right, layout.caption.Bottom);
    FillRect(dc, &line, GetSysColorBrush(COLOR_BTNFACE));
    RECT text = captionTextArea(layout);
    HFONT font = createCaptionFont((window->exStyle & WS_EX_TOOLWINDOW) != 0);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    // DT_NOPREFIX shows an ampersand in the title as it is instead of underlining the next letter.
    DrawText(dc, window->text.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX | DT_LEFT);
    // The old font goes back first, since a font must not be deleted while a DC still has it
    // selected.
    SelectObject(dc, oldFont);
    DeleteObject(font);
    auto button = [&](const RECT& cell, UINT kind, LRESULT hitCode) {
        // An empty cell stands for a button this caption does not have.
        if (cell.IsEmpty()) return;
        // Classic buttons sit inside their cell with a margin of two pixels.
        RECT face = Rect(cell.Left + 2, cell.Top + 2, cell.Right - 2, cell.Bottom - 2);
        const UINT state = kind | (captionButtonEnabled(window, hitCode) ? 0 : DFCS_INACTIVE);
        DrawFrameControl(dc, &face, DFC_CAPTION, state);
    };
    button(layout.closeButton, DFCS_CAPTIONCLOSE, HTCLOSE);
    button(layout.maxButton, (window->style & WS_MAXIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX, HTMAXBUTTON);
    button(layout.minButton, (window->style & WS_MINIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMIN, HTMINBUTTON);
    button(layout.helpButton, DFCS_CAPTIONHELP, HTHELP);
}

} // namespace

// Paints from the outside in: the border fill covers the whole rectangle, and caption, menu bar,
// edges and scroll bars then go on top. Changing that order would paint over the later parts.
void paintNonClientFrame(Window* window, bool active) {
    if (!window || window->clientRect == window->windowRect) return;
    const RECT whole = Rect(0, 0, window->windowRect.Width(), window->windowRect.Height());
    // Laid out from a rectangle at (0, 0), because the DC below has its origin at the window's
    // corner.
    const NonClientLayout layout = nonClientLayout(window->style, window->exStyle, menuBarHeightOf(window, whole), whole);
    // Everything outside the client area; the client's own pixels are left alone.
    const POINT clientOrigin = window->clientRect.TopLeft() - window->windowRect.TopLeft();
    const RECT client = Bounds(clientOrigin.X, clientOrigin.Y, window->clientRect.Width(), window->clientRect.Height());
    HDC dc = acquireWindowDC(window, true, nullptr);
    if (!dc) return;
    ExcludeClipRect(dc, client.Left, client.Top, client.Right, client.Bottom);

    if (layout.frameX > 0) {
        RECT frame = whole;
        if (layout.frameX == 1) {
            FrameRect(dc, &frame, GetSysColorBrush(COLOR_WINDOWFRAME));
        } else {
            FillRect(dc, &frame, GetSysColorBrush(layout.sizeable ? (active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER)
                                                                  : COLOR_BTNFACE));
            DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT);
        }
    }
    drawCaption(window, dc, layout, active);
    if (!layout.menuBar.IsEmpty()) {
        RECT bar = layout.menuBar;
        FillRect(dc, &bar, GetSysColorBrush(COLOR_MENU));
        if (menus::MenuRecord* menu = menus::find(window->menu)) menus::paintBar(*menu, dc, window->handle, bar.TopLeft());
    }
    if (window->exStyle & WS_EX_CLIENTEDGE) {
        // The edge is drawn just outside the inner rectangle, so that rectangle is grown by the
        // edge's thickness first.
        RECT edge = layout.edgeInner.Inflate(GetSystemMetrics(SM_CXEDGE), GetSystemMetrics(SM_CYEDGE));
        DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
    } else if (window->exStyle & WS_EX_STATICEDGE) {
        RECT edge = layout.edgeInner.Inflate(1, 1);
        DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
    }
    for (const RECT* bar : {&layout.verticalScroll, &layout.horizontalScroll}) {
        const int which = bar == &layout.verticalScroll ? SB_VERT : SB_HORZ;
        // Frame painting shows no part as pressed.
        paintScrollBar(dc, *bar, window->scrollInfo[which], which == SB_VERT, window->scrollDisabled[which],
                       !(window->style & WS_DISABLED), GetSysColorBrush(COLOR_SCROLLBAR), sbpNone);
    }
    if (!layout.growBox.IsEmpty()) {
        RECT box = layout.growBox;
        FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
    }
    // Releasing is also what tells the display about the newly drawn pixels.
    releaseWindowDC(dc);
}

} // namespace win

using namespace win;

// A null region makes the window rectangular again. After a successful call the caller must
// neither use nor delete the region.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
    Window* window = windowOf(hwnd);
    if (!window) return 0;
    // The window owns the region from now on.
    if (window->windowRegion && window->windowRegion != region) DeleteObject(window->windowRegion);
    window->windowRegion = region;
    if (isTopLevel(window)) noteWholeWindow(window);
    else noteWindowChanged(window, true);
    backend().windowChanged(window);
    std::vector<HDC> update;
    {
        std::lock_guard lock(dcs().mutex);
        for (auto& [dc, open] : dcs().open)
            if (open.window == window) update.push_back(dc);
    }
    // DCs already open were limited to the old shape, so each gets its limits worked out anew.
    for (HDC dc : update) {
        const OpenDC open = openDC(dc);
        HRGN system = systemRegionFor(window, open.whole, nullptr, open.extra, open.excludeExtra);
        gdi::SetDeviceDCSystemRegion(dc, system);
        DeleteObject(system);
    }
    if (redraw && window->visible())
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return 1;
}

// Copies into a region the caller has already created; the window keeps its own. Returns 0 if the
// window has no region, otherwise the kind of the copy.
int GetWindowRgn(HWND hwnd, HRGN region) {
    Window* window = windowOf(hwnd);
    if (!window || !window->windowRegion || !region) return 0;
    return CombineRgn(region, window->windowRegion, nullptr, RGN_COPY);
}
