// Damage of top-level windows: noted as windows change, taken as backends present them.

#include "platform/win/Damage.h"

#include <deque>
#include <mutex>
#include <utility>

#include "platform/win/WindowManager.h"

namespace win {

namespace {

// A window's damage stays a few rectangles: past this many its bounds stand for them.
constexpr std::size_t mostDamageRects = 32;
// Moves not yet presented past this many make the window damaged whole.
constexpr std::size_t mostDamageMoves = 16;
// The presents kept for takePresentRecords.
constexpr std::size_t presentsKept = 256;

std::mutex& damageMutex() {
    static std::mutex instance;
    return instance;
}

// The top-level window whose picture shows `window`; null when it has none (the desktop, a
// window not linked under it).
Window* topOf(Window* window) {
    Window* top = rootOf(window);
    Window* desktop = Desktop::instance().desktopWindow();
    return top && top != desktop && top->parent == desktop ? top : nullptr;
}

POINT topOrigin(Window* top) { return windowRectOnScreen(top).TopLeft(); }

// Where `window` shows in `top` (top-level coordinates): its window rectangle within each
// ancestor's client area; empty when it or an ancestor is not shown.
RECT shownArea(Window* window, Window* top) {
    if (!top->mapped) return RECT();
    RECT area = windowRectOnScreen(window);
    for (Window* w = window; w != top; w = w->parent) {
        if (!w->mapped || !w->parent) return RECT();
        area = area.Intersected(clientRectOnScreen(w->parent));
    }
    const POINT origin = topOrigin(top);
    return area.Offset(-origin.X, -origin.Y);
}

void addArea(PendingDamage& damage, const RECT& area) {
    if (damage.whole || area.IsEmpty()) return;
    damage.area = damage.area | gdi::Region(area);
    if (damage.area.rects().size() > mostDamageRects) damage.area = gdi::Region(damage.area.box());
}

// What `window` and the windows inside it show now, remembered for their next change.
void rememberShown(Window* window, Window* top) {
    window->shownInTop = shownArea(window, top);
    for (Window* child : window->children) rememberShown(child, top);
}

// Whether the pixels `area` of `top` (top-level coordinates) are all `window`'s own: no window
// lies over them, no shape cuts them, and the top-level window shows its windows as they are.
bool showsAlone(Window* window, Window* top, const RECT& area) {
    if (top->windowRegion || (top->exStyle & WS_EX_LAYERED) || top->keepsLayeredLook ||
        top->layeredMode != Window::LayeredMode::None)
        return false;
    if (shownArea(window, top).Intersected(area) != area) return false;
    const POINT origin = topOrigin(top);
    const RECT onScreen = area.Offset(origin.X, origin.Y);
    auto covers = [&](const Window* other) {
        return other->mapped && !windowRectOnScreen(other).Intersected(onScreen).IsEmpty();
    };
    for (const Window* child : window->children)
        if (covers(child)) return false;
    for (Window* w = window; w != top; w = w->parent) {
        if (w->windowRegion) return false;
        // Siblings before a window in its parent's list lie in front of it.
        for (const Window* sibling : w->parent->children) {
            if (sibling == w) break;
            if (covers(sibling)) return false;
        }
    }
    return true;
}

std::deque<PresentRecord>& presents() {
    static std::deque<PresentRecord> instance;
    return instance;
}

} // namespace

bool noteDrawn(Window* window, const std::vector<RECT>& areas) {
    if (areas.empty()) return false;
    Window* top = topOf(window);
    if (!top) return false;
    const RECT shown = shownArea(window, top);
    if (shown.IsEmpty()) return false;
    const POINT origin = windowRectOnScreen(window).TopLeft() - topOrigin(top);
    bool any = false;
    std::lock_guard lock(damageMutex());
    for (const RECT& area : areas) {
        const RECT inTop = area.Offset(origin.X, origin.Y).Intersected(shown);
        if (inTop.IsEmpty()) continue;
        addArea(top->damage, inTop);
        any = true;
    }
    return any;
}

void noteWindowChanged(Window* window, bool restacked) {
    Window* top = topOf(window);
    if (!top) return;
    std::lock_guard lock(damageMutex());
    if (window == top) {
        // The display moves and restacks a top-level window itself; what it shows is new when
        // it appears or changes size.
        const RECT now = window->mapped ? Rect(0, 0, window->windowRect.Width(), window->windowRect.Height()) : RECT();
        if (now != window->shownInTop && !now.IsEmpty()) top->damage.whole = true;
        rememberShown(window, top);
        return;
    }
    const RECT before = window->shownInTop;
    const RECT now = shownArea(window, top);
    if (before != now || restacked) {
        addArea(top->damage, before);
        addArea(top->damage, now);
    }
    rememberShown(window, top);
}

void noteWindowGone(Window* window) {
    Window* top = topOf(window);
    std::lock_guard lock(damageMutex());
    if (top && top != window) addArea(top->damage, window->shownInTop);
    window->shownInTop = RECT();
}

void noteWholeWindow(Window* window) {
    Window* top = topOf(window);
    if (!top) return;
    std::lock_guard lock(damageMutex());
    top->damage.whole = true;
}

void noteMoved(Window* window, const RECT& area, POINT offset) {
    Window* top = topOf(window);
    if (!top) return;
    const RECT shown = shownArea(window, top);
    if (shown.IsEmpty()) return;
    const POINT origin = windowRectOnScreen(window).TopLeft() - topOrigin(top);
    const RECT whole = area.Offset(origin.X, origin.Y);
    // The pixels that moved and stayed inside the area, where they came from.
    const RECT source = whole.Intersected(whole.Offset(-offset.X, -offset.Y));
    if (source.IsEmpty() || !showsAlone(window, top, whole)) {
        noteDrawn(window, {area});
        return;
    }
    std::lock_guard lock(damageMutex());
    PendingDamage& damage = top->damage;
    if (damage.whole) return;
    // Areas waiting to be sent moved along with the pixels: they are still to be sent, where
    // they came from and where they went.
    gdi::Region carried = damage.area & gdi::Region(source);
    carried.offset(offset.X, offset.Y);
    damage.area = damage.area | carried;
    damage.moves.push_back(DamageMove{source, offset});
    if (damage.moves.size() > mostDamageMoves) {
        damage.whole = true;
        damage.moves.clear();
    }
}

WindowDamage takeDamage(HWND hwnd) {
    Window* window = windowOf(hwnd);
    WindowDamage taken;
    if (!window) return taken;
    const RECT bounds = Rect(0, 0, window->windowRect.Width(), window->windowRect.Height());
    PendingDamage pending;
    {
        std::lock_guard lock(damageMutex());
        std::swap(pending, window->damage);
    }
    if (pending.whole) {
        taken.whole = true;
        return taken;
    }
    for (const DamageMove& move : pending.moves) {
        const RECT source = move.source.Intersected(bounds).Intersected(bounds.Offset(-move.offset.X, -move.offset.Y));
        if (!source.IsEmpty()) taken.moves.push_back(DamageMove{source, move.offset});
    }
    for (const RECT& area : (pending.area & gdi::Region(bounds)).rects()) taken.areas.push_back(area);
    return taken;
}

void recordPresent(PresentRecord record) {
    std::lock_guard lock(damageMutex());
    std::deque<PresentRecord>& kept = presents();
    kept.push_back(std::move(record));
    while (kept.size() > presentsKept) kept.pop_front();
}

std::vector<PresentRecord> takePresentRecords() {
    std::lock_guard lock(damageMutex());
    std::deque<PresentRecord>& kept = presents();
    std::vector<PresentRecord> taken(std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
    kept.clear();
    return taken;
}

void presentHeadless() {
    std::vector<Window*> tops;
    {
        std::lock_guard lock(Desktop::instance().mutex());
        tops = Desktop::instance().desktopWindow()->children;
    }
    const DWORD thread = GetCurrentThreadId();
    for (Window* top : tops) {
        if (top->threadId != thread || !top->mapped) continue;
        PresentRecord record;
        record.window = top->handle;
        record.sent = takeDamage(top->handle);
        if (record.sent.empty()) continue;
        std::size_t pixels = 0;
        if (record.sent.whole)
            pixels = static_cast<std::size_t>(top->windowRect.Width()) * static_cast<std::size_t>(top->windowRect.Height());
        for (const RECT& area : record.sent.areas)
            pixels += static_cast<std::size_t>(area.Width()) * static_cast<std::size_t>(area.Height());
        record.pixelBytes = pixels * 4;
        recordPresent(std::move(record));
    }
}

} // namespace win
