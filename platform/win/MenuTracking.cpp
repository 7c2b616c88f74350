// The menu loop: a popup menu shown by TrackPopupMenu, a window's menu bar opened with the mouse
// or the keyboard, and the system menu. The loop is a modal loop on the owner's thread; while it
// runs the mouse is captured by the owner, and mouse and key messages are the loop's own.
//
// What the owner is told, in order: WM_ENTERMENULOOP, WM_INITMENU, then for each popup that
// opens WM_INITMENUPOPUP before its items are measured (WM_MEASUREITEM) and drawn (WM_DRAWITEM),
// WM_MENUSELECT for each item the selection moves to, WM_UNINITMENUPOPUP as each popup closes,
// a last WM_MENUSELECT with 0xFFFF flags and no menu, and WM_EXITMENULOOP. A chosen command is
// posted afterwards (WM_COMMAND, or WM_SYSCOMMAND for a system menu) unless TPM_RETURNCMD asked
// for it as the result.

#include <algorithm>
#include <cctype>

#include "platform/win/MenuModel.h"
#include "platform/win/Metrics.h"
#include "platform/win/ModalLoop.h"
#include "platform/win/WindowManager.h"

namespace win::menus {

namespace {

// One open menu: the menu bar at level 0 in bar mode, popups above it.
struct Level {
    // Kept as a handle rather than a record pointer: the owner's handlers may destroy the menu
    // while it is open, and looking the handle up again then gives null instead of a stale
    // pointer.
    HMENU menu = nullptr;
    bool bar = false;
};

class Tracker;
// The innermost loop running on this thread, or null. Each Tracker links to the one it interrupts,
// so nested loops unwind in order.
thread_local Tracker* activeTracker = nullptr;

// One run of the menu loop, living on the stack of the function that starts it. trackPopup() and
// trackBar() both go enter(), open the first level, loop(), leave(). Input handlers don't end the
// loop themselves: they set finished_, and leave() then closes the menus and delivers the command.
// SendMessage can run owner code that destroys menus or windows, which is why records are looked
// up again after many calls.
class Tracker {
public:
    Tracker(HWND owner, UINT flags, bool barMode) : owner_(owner), flags_(flags), barMode_(barMode) {
        // Remembered so that a loop nested with TPM_RECURSE gives the thread back to the outer
        // loop when it is destroyed.
        previous_ = activeTracker;
        activeTracker = this;
    }
    ~Tracker() { activeTracker = previous_; }
    Tracker(const Tracker&) = delete;
    Tracker& operator=(const Tracker&) = delete;

    // Sets a flag and closes nothing. The popups go down when loop() sees the flag and leave()
    // runs.
    void finish() { finished_ = true; }

    // TrackPopupMenu: the menu at a screen point, aligned as the flags say.
    UINT trackPopup(HMENU menu, POINT at, bool keyboard) {
        keyboard_ = keyboard;
        if (!enter(menu)) return 0;
        // The place is worked out by a callback because the popup's size is known only after
        // openPopup() has sent WM_INITMENUPOPUP and laid the items out.
        if (!openPopup(menu, 0, [&](SIZE size) { return placeAtPoint(at, size); })) {
            // The owner has already had WM_ENTERMENULOOP, so it must still get the closing
            // messages and lose the capture. Nothing was chosen, so the result is 0.
            leave();
            return 0;
        }
        if (keyboard) selectFirst(0);
        loop();
        return leave();
    }

    // The menu bar: opened on `item` (its popup dropped when `drop`), or resting on the first
    // item for the keyboard.
    UINT trackBar(HMENU bar, int item, bool drop, bool keyboard) {
        keyboard_ = keyboard;
        if (!enter(bar)) return 0;
        // The bar has no window of its own to create, so it is pushed directly. It has to be level
        // 0, because the bar code addresses it as such.
        levels_.push_back(Level{bar, true});
        if (MenuRecord* record = find(bar)) {
            record->keyboardCues = keyboard;
            record->owner = owner_;
        }
        // Comes before openSubmenu(), which opens the popup of whatever item is selected.
        select(0, item, !keyboard);
        if (drop) {
            // Looked up again because select() has just sent WM_MENUSELECT to the owner.
            MenuRecord* record = find(bar);
            // A mnemonic of a bar item without a popup runs its command at once.
            if (keyboard && record && item >= 0 && !record->items[static_cast<std::size_t>(item)].subMenu) choose(0, item);
            else openSubmenu(0, keyboard);
        }
        // choose() may already have ended the run for a bar item that is a plain command. The loop
        // is then skipped, and leave() posts the command.
        if (!finished_) loop();
        return leave();
    }

private:
    bool enter(HMENU menu) {
        // Checked before the first message, so a bad handle or window produces no notifications.
        if (!find(menu) || !IsWindow(owner_)) return false;
        // wParam is TRUE for a popup or system menu and FALSE for the menu bar. leave() sends the
        // same value with WM_EXITMENULOOP.
        SendMessage(owner_, WM_ENTERMENULOOP, barMode_ ? FALSE : TRUE, 0);
        // The capture also serves as a sign of life: loop() ends as soon as the owner no longer
        // holds it.
        SetCapture(owner_);
        if (!(flags_ & TPM_NONOTIFY)) SendMessage(owner_, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
        // Tested a second time because the handlers of the messages above may have destroyed the
        // menu or the window.
        return find(menu) && IsWindow(owner_);
    }

    UINT leave() {
        // Popups close first, so their WM_UNINITMENUPOPUP messages reach the owner before the
        // final WM_MENUSELECT and WM_EXITMENULOOP.
        closeFrom(0);
        // Released only if the owner still has it. If another window took the capture, which is
        // one way the loop ends, it keeps it.
        if (IsWindow(owner_) && GetCapture() == owner_) ReleaseCapture();
        if (IsWindow(owner_)) {
            SendMessage(owner_, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
            SendMessage(owner_, WM_EXITMENULOOP, barMode_ ? FALSE : TRUE, 0);
        }
        // The messages above may have destroyed the owner, so it is tested once more before the
        // command is delivered.
        if (!chosen_ || !IsWindow(owner_)) return 0;
        if (flags_ & TPM_RETURNCMD) return command_;
        if (systemCommand_) {
            // A system menu's command goes to the window whose menu it is (a maximised MDI
            // child's system menu shows in its frame's menu bar).
            POINT cursor;
            GetCursorPos(&cursor);
            const HWND target = IsWindow(systemTarget_) ? systemTarget_ : owner_;
            PostMessage(target, WM_SYSCOMMAND, command_, MAKELPARAM(static_cast<WORD>(cursor.X), static_cast<WORD>(cursor.Y)));
        } else {
            // Posted rather than sent, so the handler runs from the message queue after the menus
            // are closed and this loop has returned.
            PostMessage(owner_, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command_), 0), 0);
        }
        return command_;
    }

    void loop() {
        // filter() returns true for the messages it consumes. The second function is the end
        // condition: a choice or dismissal, the owner destroyed, or the capture lost.
        runModalLoop([this](MSG& msg) { return filter(msg); },
                     [this] { return finished_ || !IsWindow(owner_) || GetCapture() != owner_; });
    }

    // Null for a level that isn't open as well as for a destroyed menu. An index of size() - 1 on
    // an empty stack wraps to a huge value and so gives null too.
    MenuRecord* record(std::size_t level) { return level < levels_.size() ? find(levels_[level].menu) : nullptr; }
    bool isSystem(const MenuRecord& menu) const { return menu.systemOf != nullptr; }

    // ---- Geometry ----

    RECT workArea(POINT near) {
        MONITORINFO info;
        GetMonitorInfo(MonitorFromPoint(near, MONITOR_DEFAULTTONEAREST), &info);
        return info.rcWork;
    }

    RECT placeAtPoint(POINT at, SIZE size) {
        int x = at.X;
        int y = at.Y;
        // Alignment moves the left edge. At x = 500 with a width of 200, right alignment gives
        // 300, centre alignment gives 400, and without a flag the edge stays at 500.
        if (flags_ & TPM_RIGHTALIGN) x -= size.cx;
        else if (flags_ & TPM_CENTERALIGN) x -= size.cx / 2;
        if (flags_ & TPM_BOTTOMALIGN) y -= size.cy;
        else if (flags_ & TPM_VCENTERALIGN) y -= size.cy / 2;
        // A menu that would leave the screen opens on the other side of the point.
        const RECT work = workArea(at);
        // For example, with a work area ending at 1920, a point at 1800 and a width of 200, the
        // menu would reach 2000, so it flips to start at 1600.
        if (x + size.cx > work.Right) x = std::max<int>(work.Left, at.X - size.cx);
        if (y + size.cy > work.Bottom) y = std::max<int>(work.Top, at.Y - size.cy);
        // Clamping to the left and top comes last, so a menu larger than the work area keeps its
        // first items visible.
        x = std::max<int>(x, work.Left);
        y = std::max<int>(y, work.Top);
        return Bounds(x, y, size.cx, size.cy);
    }

    // A submenu opens beside its item (its first item level with it), a menu-bar popup below it.
    RECT placeBeside(std::size_t level, const RECT& itemOnScreen, SIZE size) {
        const RECT work = workArea(itemOnScreen.TopLeft());
        if (levels_[level].bar) {
            // A bar popup slides left instead of flipping. With the item at 1800, a width of 200
            // and a work area ending at 1920, it starts at 1720.
            int x = std::min<int>(itemOnScreen.Left, work.Right - size.cx);
            int y = itemOnScreen.Bottom;
            // When there is no room below, the popup sits on top of the bar item.
            if (y + size.cy > work.Bottom) y = itemOnScreen.Top - size.cy;
            return Bounds(std::max<int>(x, work.Left), std::max<int>(y, work.Top), size.cx, size.cy);
        }
        RECT parent;
        GetWindowRect(find(levels_[level].menu)->window, &parent);
        const int frame = GetSystemMetrics(SM_CXDLGFRAME);
        // The submenu overlaps its parent by one frame width, so the two borders share the same
        // strip. With the parent's right edge at 400 and a frame of 3, the submenu starts at 397
        // and its items at 400.
        int x = parent.Right - frame;
        // Flips to the parent's left side with the same overlap: a parent starting at 1700 and a
        // width of 200 give 1700 - 200 + 3 = 1503.
        if (x + size.cx > work.Right) x = parent.Left - size.cx + frame;
        // Raised by the frame because the popup's items begin that far below its window edge.
        int y = itemOnScreen.Top - frame;
        if (y + size.cy > work.Bottom) y = work.Bottom - size.cy;
        return Bounds(std::max<int>(x, work.Left), std::max<int>(y, work.Top), size.cx, size.cy);
    }

    POINT barOrigin() {
        Window* window = windowOf(owner_);
        // In screen coordinates, which is what the hit tests and popup placement work in.
        return window ? layoutOf(window).menuBar.TopLeft() : POINT{0, 0};
    }

    RECT itemOnScreen(std::size_t level, int item) {
        MenuRecord* menu = record(level);
        // An empty rectangle stands for an item that doesn't exist, or no longer does.
        if (!menu || item < 0 || static_cast<std::size_t>(item) >= menu->items.size()) return RECT();
        // Item rectangles are relative to the bar or to the popup's client area, so each kind of
        // level needs its own origin.
        POINT origin = levels_[level].bar ? barOrigin() : clientOriginOnScreen(windowOf(menu->window));
        return menu->items[static_cast<std::size_t>(item)].rect.Offset(origin.X, origin.Y);
    }

    struct Hit {
        // -1 here means the point is outside all open menus. A valid level with item -1 means it
        // is on a menu but between items or on its frame.
        int level = -1;
        int item = -1;
    };

    // The open menu under a screen point (the deepest first) and the item there, if any.
    Hit hitTest(POINT screen) {
        // Submenus overlap their parents, so the search runs from the top of the stack down.
        for (std::size_t level = levels_.size(); level-- > 0;) {
            MenuRecord* menu = record(level);
            if (!menu) continue;
            if (levels_[level].bar) {
                Window* window = windowOf(owner_);
                if (!window) continue;
                const RECT barRect = layoutOf(window).menuBar;
                if (!barRect.Contains(screen)) continue;
                const POINT local = screen - barRect.TopLeft();
                for (std::size_t i = 0; i < menu->items.size(); ++i)
                    if (menu->items[i].rect.Contains(local)) return Hit{static_cast<int>(level), static_cast<int>(i)};
                // The search stops here even without an item: the point belongs to this menu, and
                // nothing below it may react.
                return Hit{static_cast<int>(level), -1};
            }
            RECT bounds;
            // Tested against the whole window including its frame, so a point on a submenu's
            // border isn't taken for the parent item beneath it.
            if (!menu->window || !GetWindowRect(menu->window, &bounds) || !bounds.Contains(screen)) continue;
            const POINT local = screen - clientOriginOnScreen(windowOf(menu->window));
            for (std::size_t i = 0; i < menu->items.size(); ++i)
                if (menu->items[i].rect.Contains(local)) return Hit{static_cast<int>(level), static_cast<int>(i)};
            return Hit{static_cast<int>(level), -1};
        }
        return Hit{};
    }

    // ---- Showing and closing popups ----

    template <class Place>
    bool openPopup(HMENU handle, int indexInParent, Place place) {
        // Returns false without adding a level when the menu or owner disappears or the window
        // can't be made, so levels_ lists only popups that were really created.
        MenuRecord* menu = find(handle);
        if (!menu) return false;
        const bool system = isSystem(*menu);
        if (!(flags_ & TPM_NONOTIFY))
            SendMessage(owner_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(handle),
                        MAKELPARAM(static_cast<WORD>(indexInParent), system ? TRUE : FALSE));
        // Owners commonly fill in or change a menu in WM_INITMENUPOPUP. The record is therefore
        // fetched again, and the layout waits until after the message.
        menu = find(handle);
        if (!menu || !IsWindow(owner_)) return false;
        menu->owner = owner_;
        // Clears what an earlier showing left behind, so that the first select() isn't skipped as
        // unchanged.
        menu->selected = -1;
        menu->keyboardCues = keyboard_;
        layoutPopup(*menu, owner_);
        const int frame = GetSystemMetrics(SM_CXDLGFRAME);
        // The layout gives the client size, and the window needs a frame on both sides. A client
        // of 150 by 200 with a frame of 3 makes a window of 156 by 206.
        const SIZE size{menu->size.cx + 2 * frame, menu->size.cy + 2 * frame};
        const RECT where = place(size);
        // Made through CreateWindowEx with the class atom, so that the creation hook sees it.
        const HWND window = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_TOPMOST,
                                           MAKEINTATOM(popupMenuAtom), nullptr, WS_POPUP | WS_CLIPSIBLINGS | WS_BORDER,
                                           where.Left, where.Top, where.Width(), where.Height(), owner_, nullptr, nullptr,
                                           handle);
        // Creating the window runs hooks and window procedures, which may have destroyed the menu.
        menu = find(handle);
        if (!window || !menu) {
            if (window) DestroyWindow(window);
            return false;
        }
        // Set before the window is shown, since hit testing, repainting and closing all reach the
        // popup through this field.
        menu->window = window;
        levels_.push_back(Level{handle, false});
        // SWP_NOACTIVATE leaves the activation with the owner while the menu is up.
        SetWindowPos(window, HWND_TOPMOST, where.Left, where.Top, where.Width(), where.Height(),
                     SWP_SHOWWINDOW | SWP_NOACTIVATE);
        // Paints now, without waiting for the loop to get round to a WM_PAINT.
        UpdateWindow(window);
        return true;
    }

    // Closes from the deepest level down until `level` levels remain. closeFrom(0) takes
    // everything including the bar, while closeFrom(1) keeps level 0.
    void closeFrom(std::size_t level) {
        while (levels_.size() > level) {
            const Level top = levels_.back();
            // Popped before anything is destroyed or sent, so code that runs in between no longer
            // sees this level as open.
            levels_.pop_back();
            MenuRecord* menu = find(top.menu);
            if (top.bar) {
                if (menu) {
                    const int old = menu->selected;
                    // Cleared before the repaint, so that the old item is drawn unselected.
                    menu->selected = -1;
                    menu->barOpen = false;
                    repaintBarItem(*menu, old);
                }
                continue;
            }
            const bool system = menu && isSystem(*menu);
            if (menu) {
                menu->selected = -1;
                const HWND window = menu->window;
                // Detached before DestroyWindow, so nothing that runs during destruction finds the
                // dying window through the record.
                menu->window = nullptr;
                if (window && IsWindow(window)) DestroyWindow(window);
            }
            // Sent even if the menu itself is gone, using the handle kept in the level, so the
            // owner's WM_INITMENUPOPUP still gets its counterpart.
            if (IsWindow(owner_) && !(flags_ & TPM_NONOTIFY))
                SendMessage(owner_, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(top.menu),
                            MAKELPARAM(0, system ? MF_SYSMENU : 0));
            // The parent item's popup is no longer down.
            if (MenuRecord* parent = record(levels_.size() - 1); parent && levels_.back().bar && levels_.size() == 1) {
                parent->barOpen = false;
                repaintBarItem(*parent, parent->selected);
            }
        }
    }

    // Opens the submenu of the selected item of `level`.
    void openSubmenu(std::size_t level, bool selectFirstItem) {
        MenuRecord* menu = record(level);
        if (!menu || menu->selected < 0) return;
        const int index = menu->selected;
        // A copy, because closing and opening popups sends messages whose handlers may change the
        // item list.
        const MenuItem item = menu->items[static_cast<std::size_t>(index)];
        if (!item.subMenu || item.disabled()) return;
        // Already open, so it stays as it is. Mouse moves over the parent item come through here
        // repeatedly and would otherwise close and reopen the popup.
        if (levels_.size() > level + 1 && levels_[level + 1].menu == item.subMenu) {
            if (selectFirstItem) selectFirst(level + 1);
            return;
        }
        closeFrom(level + 1);
        if (levels_[level].bar) {
            menu->barOpen = true;
            repaintBarItem(*menu, index);
        }
        // Taken before openPopup(), whose messages could alter the parent's layout.
        const RECT anchor = itemOnScreen(level, index);
        if (!openPopup(item.subMenu, index, [&](SIZE size) { return placeBeside(level, anchor, size); })) return;
        if (selectFirstItem) selectFirst(level + 1);
    }

    // ---- Selection ----

    void repaintBarItem(MenuRecord& menu, int index) {
        Window* window = windowOf(owner_);
        if (!window || index < 0) return;
        HDC dc = acquireWindowDC(window, true, nullptr);
        if (!dc) return;
        // A window DC starts at the window's top-left corner, so the bar's screen position is made
        // relative to it. A bar at (104, 130) in a window at (100, 100) is painted at (4, 30).
        const POINT origin = barOrigin() - windowRectOnScreen(window).TopLeft();
        paintBarItem(menu, index, dc, owner_, origin, ODA_SELECT);
        releaseWindowDC(dc);
    }

    void repaintPopupItem(MenuRecord& menu, int index) {
        if (!menu.window || index < 0) return;
        HDC dc = GetDC(menu.window);
        paintPopupItem(menu, index, dc, ODA_SELECT);
        ReleaseDC(menu.window, dc);
    }

    void select(std::size_t level, int index, bool byMouse) {
        MenuRecord* menu = record(level);
        // An unchanged selection neither repaints nor sends WM_MENUSELECT, so moving the mouse
        // within one item stays quiet.
        if (!menu || menu->selected == index) return;
        const int old = menu->selected;
        // Stored before the two repaints, so the old item is drawn without the highlight and the
        // new one with it.
        menu->selected = index;
        if (levels_[level].bar) {
            repaintBarItem(*menu, old);
            repaintBarItem(*menu, index);
        } else {
            repaintPopupItem(*menu, old);
            repaintPopupItem(*menu, index);
        }
        // Clearing the selection with -1 is not reported to the owner.
        if (index < 0 || (flags_ & TPM_NONOTIFY)) return;
        const MenuItem& item = menu->items[static_cast<std::size_t>(index)];
        UINT flags = MF_HILITE | (item.state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)) |
                     (item.type & (MF_OWNERDRAW | MF_SEPARATOR | MF_BITMAP));
        if (item.subMenu) flags |= MF_POPUP;
        if (isSystem(*menu)) flags |= MF_SYSMENU;
        if (byMouse) flags |= MF_MOUSESELECT;
        // An item that opens a submenu is named by its position.
        const UINT name = item.subMenu ? static_cast<UINT>(index) : item.id;
        SendMessage(owner_, WM_MENUSELECT, MAKEWPARAM(static_cast<WORD>(name), static_cast<WORD>(flags)),
                    reinterpret_cast<LPARAM>(menu->handle));
    }

    // The next selectable item after `from` in `direction`, wrapping; -1 when there is none.
    int step(const MenuRecord& menu, int from, int direction) {
        const int count = static_cast<int>(menu.items.size());
        if (count == 0) return -1;
        int index = from;
        for (int tries = 0; tries < count; ++tries) {
            // From -1 it starts at the first or last item, depending on the direction. Adding
            // count keeps the remainder from going negative: with 5 items, 0 going back gives (0 -
            // 1 + 5) % 5 = 4, and 4 going forward gives 0.
            index = index < 0 ? (direction > 0 ? 0 : count - 1) : (index + direction + count) % count;
            if (menu.items[static_cast<std::size_t>(index)].selectable()) return index;
        }
        return -1;
    }

    void selectFirst(std::size_t level) {
        MenuRecord* menu = record(level);
        if (menu) select(level, step(*menu, -1, 1), false);
    }

    void choose(std::size_t level, int index) {
        MenuRecord* menu = record(level);
        if (!menu || index < 0) return;
        const MenuItem& item = menu->items[static_cast<std::size_t>(index)];
        // An item with a submenu is opened with its first item selected; it doesn't count as a
        // choice.
        if (item.subMenu) {
            select(level, index, false);
            openSubmenu(level, true);
            return;
        }
        // Choosing a disabled item or a separator does nothing, and the menu stays open.
        if (item.disabled() || !item.selectable() || (item.separator() && !item.ownerDraw())) return;
        // The choice is only recorded here. leave() delivers it once the popups are closed.
        chosen_ = true;
        command_ = item.id;
        systemCommand_ = isSystem(*menu);
        systemTarget_ = menu->systemOf;
        finished_ = true;
    }

    // ---- Mouse ----

    bool buttonCounts(UINT message) const {
        switch (message) {
        case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK:
        case WM_NCLBUTTONDOWN: case WM_NCLBUTTONUP: case WM_NCLBUTTONDBLCLK: return true;
        case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK:
        // The right button picks items only when the caller passed TPM_RIGHTBUTTON.
        case WM_NCRBUTTONDOWN: case WM_NCRBUTTONUP: case WM_NCRBUTTONDBLCLK: return (flags_ & TPM_RIGHTBUTTON) != 0;
        default: return false;
        }
    }

    void onMouseMove(POINT screen) {
        const Hit hit = hitTest(screen);
        if (hit.level < 0) {
            // Off the menus: the deepest popup's selection goes unless it holds an open submenu.
            const std::size_t deepest = levels_.size() - 1;
            // The menu bar keeps its selection when the mouse leaves it, and so do the parents of
            // the deepest popup.
            if (!levels_[deepest].bar) select(deepest, -1, true);
            return;
        }
        const auto level = static_cast<std::size_t>(hit.level);
        MenuRecord* menu = record(level);
        if (levels_[level].bar) {
            if (hit.item < 0 || hit.item == menu->selected) return;
            // Read before closeFrom(1), which clears barOpen on the bar.
            const bool wasOpen = menu->barOpen;
            closeFrom(1);
            select(0, hit.item, true);
            // With a popup down, sliding along the bar drops the next item's popup; otherwise only
            // the highlight moves.
            if (wasOpen) openSubmenu(0, false);
            return;
        }
        if (hit.item < 0) return;
        // Returning to the item whose submenu is open leaves that submenu alone. Moving to a
        // different item first closes everything deeper.
        if (menu->selected != hit.item) {
            closeFrom(level + 1);
            select(level, hit.item, true);
        }
        openSubmenu(level, false);
    }

    void onButtonDown(POINT screen, UINT message) {
        const Hit hit = hitTest(screen);
        if (hit.level < 0) {
            // A press outside every menu dismisses the whole loop.
            finished_ = true;
            return;
        }
        // Comes after the outside test, so a right press outside the menus dismisses them even
        // without TPM_RIGHTBUTTON.
        if (!buttonCounts(message)) return;
        const auto level = static_cast<std::size_t>(hit.level);
        MenuRecord* menu = record(level);
        if (levels_[level].bar) {
            if (hit.item < 0) return;
            // Pressing the item whose popup is down closes the menu.
            if (hit.item == menu->selected && menu->barOpen) {
                finished_ = true;
                return;
            }
            closeFrom(1);
            select(0, hit.item, true);
            openSubmenu(0, false);
            return;
        }
        if (hit.item >= 0) {
            // A press only selects or opens a submenu. The command runs on the release, in
            // onButtonUp().
            select(level, hit.item, true);
            openSubmenu(level, false);
        }
    }

    void onButtonUp(POINT screen, UINT message) {
        if (!buttonCounts(message)) return;
        const Hit hit = hitTest(screen);
        // A release outside the items doesn't end the loop, so a menu can be opened with one click
        // and used with another.
        if (hit.level < 0 || hit.item < 0) return;
        if (levels_[static_cast<std::size_t>(hit.level)].bar) {
            // A bar item without a popup is a command of its own.
            MenuRecord* bar = record(0);
            // The release of the click that opened the bar arrives here too: on an item with a
            // popup it leaves the popup open, on a plain command it runs it.
            if (bar && hit.item == bar->selected && !bar->items[static_cast<std::size_t>(hit.item)].subMenu) choose(0, hit.item);
            return;
        }
        MenuRecord* menu = record(static_cast<std::size_t>(hit.level));
        if (menu->items[static_cast<std::size_t>(hit.item)].subMenu) return;
        choose(static_cast<std::size_t>(hit.level), hit.item);
    }

    // ---- Keyboard ----

    void moveAlongBar(int direction) {
        MenuRecord* bar = record(0);
        if (!bar) return;
        // Noted before closeFrom(1) resets it, so an open popup is replaced by the neighbour's.
        const bool wasOpen = bar->barOpen;
        const int next = step(*bar, bar->selected, direction);
        closeFrom(1);
        select(0, next, false);
        if (wasOpen) openSubmenu(0, true);
    }

    void onKeyDown(MSG& msg) {
        // Keys go to the deepest open menu, wherever the mouse is.
        const std::size_t deepest = levels_.size() - 1;
        MenuRecord* menu = record(deepest);
        if (!menu) {
            finished_ = true;
            return;
        }
        const bool onBar = levels_[deepest].bar;
        switch (static_cast<int>(msg.wParam)) {
        case VK_MENU:
        case VK_F10:
            finished_ = true;
            return;
        case VK_ESCAPE:
            // Escape steps back one level. From a bar popup it returns to the bar, and from the
            // bar or a lone popup it ends the loop.
            if (onBar || (!barMode_ && deepest == 0)) finished_ = true;
            else closeFrom(deepest);
            return;
        case VK_UP:
        case VK_DOWN:
            // The bar is the deepest level only while no popup is down, so either arrow drops the
            // selected item's popup.
            if (onBar) openSubmenu(0, true);
            else select(deepest, step(*menu, menu->selected, msg.wParam == VK_DOWN ? 1 : -1), false);
            return;
        case VK_LEFT:
            // Left closes a submenu and returns to its parent. In bar mode the popup directly
            // under the bar (level 1) moves to the neighbouring bar item instead.
            if (!onBar && deepest > (barMode_ ? 1u : 0u)) closeFrom(deepest);
            else if (barMode_) moveAlongBar(-1);
            return;
        case VK_RIGHT:
            if (!onBar && menu->selected >= 0 && menu->items[static_cast<std::size_t>(menu->selected)].subMenu) {
                // Right goes into a submenu if the item has one. Otherwise, in bar mode, it moves
                // to the next bar item, even from a nested submenu.
                openSubmenu(deepest, true);
            } else if (barMode_) {
                moveAlongBar(1);
            }
            return;
        case VK_RETURN:
            if (onBar && menu->selected >= 0 && menu->items[static_cast<std::size_t>(menu->selected)].subMenu) openSubmenu(0, true);
            else choose(deepest, menu->selected);
            return;
        default:
            // Letters become WM_CHAR or WM_SYSCHAR for the mnemonics.
            TranslateMessage(&msg);
            return;
        }
    }

    void onChar(WPARAM character) {
        const std::size_t deepest = levels_.size() - 1;
        MenuRecord* menu = record(deepest);
        if (!menu) return;
        // Lower-cased because mnemonicOf() returns lower case.
        const char key = static_cast<char>(std::tolower(static_cast<int>(character & 0xFF)));
        std::vector<int> matches;
        for (std::size_t i = 0; i < menu->items.size(); ++i)
            if (mnemonicOf(menu->items[i].text) == key && key != 0) matches.push_back(static_cast<int>(i));
        // A unique mnemonic acts at once, without Enter.
        if (matches.size() == 1) {
            if (levels_[deepest].bar) {
                closeFrom(1);
                select(0, matches.front(), false);
                if (menu->items[static_cast<std::size_t>(matches.front())].subMenu) openSubmenu(0, true);
                else choose(0, matches.front());
            } else {
                choose(deepest, matches.front());
            }
            return;
        }
        if (matches.size() > 1) {
            // Several items share the mnemonic: the selection moves to the next of them.
            auto next = std::upper_bound(matches.begin(), matches.end(), menu->selected);
            select(deepest, next == matches.end() ? matches.front() : *next, false);
            return;
        }
        // The owner may answer for items without text (owner-drawn items).
        UINT flags = levels_[deepest].bar ? 0 : MF_POPUP;
        if (isSystem(*menu)) flags |= MF_SYSMENU;
        const LRESULT answer = SendMessage(owner_, WM_MENUCHAR, MAKEWPARAM(static_cast<WORD>(character), static_cast<WORD>(flags)),
                                           reinterpret_cast<LPARAM>(menu->handle));
        // The owner's answer holds the item's position in the low word and the action in the high
        // word.
        const int index = LOWORD(static_cast<std::uintptr_t>(answer));
        switch (HIWORD(static_cast<std::uintptr_t>(answer))) {
        case MNC_EXECUTE: choose(deepest, index); break;
        case MNC_SELECT: select(deepest, index, false); break;
        case MNC_CLOSE: finished_ = true; break;
        // Any other answer, such as MNC_IGNORE, leaves the menu as it was.
        default: break;
        }
    }

    bool filter(MSG& msg) {
        switch (msg.message) {
        case WM_MOUSEMOVE:
        case WM_NCMOUSEMOVE:
            // msg.pt is in screen coordinates for client and non-client messages alike, so both
            // kinds share one handler.
            onMouseMove(msg.pt);
            return true;
        case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK:
        case WM_NCLBUTTONDOWN: case WM_NCLBUTTONDBLCLK: case WM_NCRBUTTONDOWN: case WM_NCRBUTTONDBLCLK:
            onButtonDown(msg.pt, msg.message);
            return true;
        case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_NCLBUTTONUP: case WM_NCRBUTTONUP:
            onButtonUp(msg.pt, msg.message);
            return true;
        case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MBUTTONDBLCLK: case WM_MOUSEWHEEL:
        case WM_KEYUP: case WM_SYSKEYUP:
            // Swallowed without effect, so the wheel and middle button don't reach the windows
            // beneath while a menu is open.
            return true;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            onKeyDown(msg);
            return true;
        case WM_CHAR:
        case WM_SYSCHAR:
            onChar(msg.wParam);
            return true;
        default:
            // Everything else, such as painting and timers, is left to the modal loop.
            return false;
        }
    }

    HWND owner_;
    UINT flags_;
    bool barMode_;
    bool keyboard_ = false;
    // Open menus from the outermost to the deepest. In bar mode the bar is element 0, and the
    // elements above it are popups.
    std::vector<Level> levels_;
    bool finished_ = false;
    // Kept apart from command_ because 0 is a possible item id and can't mean "nothing chosen".
    bool chosen_ = false;
    UINT command_ = 0;
    bool systemCommand_ = false;
    // Copied from the record when the choice is made, so leave() doesn't depend on the menu still
    // existing.
    HWND systemTarget_ = nullptr;
    Tracker* previous_ = nullptr;
};

} // namespace

void trackSystemMenu(HWND hwnd, POINT at, bool keyboard) {
    const HMENU menu = systemMenuOf(hwnd, true);
    if (!menu || (activeTracker)) return;
    // Done before the popup is laid out, so the items appear in states that match the window.
    updateSystemMenu(hwnd, menu);
    Tracker tracker(hwnd, TPM_LEFTBUTTON, false);
    // The result isn't needed: without TPM_RETURNCMD, leave() posts the WM_SYSCOMMAND itself.
    tracker.trackPopup(menu, at, keyboard);
}

void trackMenuBar(HWND hwnd, POINT screen) {
    Window* window = windowOf(hwnd);
    if (!window || !window->menu || activeTracker) return;
    MenuRecord* bar = find(window->menu);
    if (!bar || bar->items.empty()) return;
    const RECT barRect = layoutOf(window).menuBar;
    // Item rectangles are relative to the bar's corner. With the bar at (104, 130), a click at
    // (150, 140) is tested as (46, 10).
    const POINT local = screen - barRect.TopLeft();
    for (std::size_t i = 0; i < bar->items.size(); ++i) {
        // A click on an empty part of the bar matches no item, and no loop starts.
        if (!bar->items[i].rect.Contains(local)) continue;
        Tracker tracker(hwnd, TPM_LEFTBUTTON, true);
        tracker.trackBar(window->menu, static_cast<int>(i), true, false);
        return;
    }
}

void trackMenuKey(HWND hwnd, char key) {
    Window* window = windowOf(hwnd);
    if (!window || activeTracker) return;
    if (key == ' ') {
        // Alt+Space: the system menu below the caption's icon.
        if (!(window->style & WS_SYSMENU)) return;
        const NonClientLayout layout = layoutOf(window);
        // A window without a caption gets the menu at the top-left corner of its inner area.
        const POINT at = layout.caption.IsEmpty() ? layout.inner.TopLeft() : POINT{layout.caption.Left, layout.caption.Bottom};
        trackSystemMenu(hwnd, at, true);
        return;
    }
    // Placed after the system menu case, so a child window can still open its system menu but
    // doesn't act on bar keys.
    if (!window->menu || window->isChild()) return;
    MenuRecord* bar = find(window->menu);
    if (!bar || bar->items.empty()) return;
    if (key == 0) {
        Tracker tracker(hwnd, TPM_LEFTBUTTON, true);
        // Rests on the first item with no popup dropped, waiting for an arrow, Enter or a
        // mnemonic.
        tracker.trackBar(window->menu, 0, false, true);
        return;
    }
    const char wanted = static_cast<char>(std::tolower(static_cast<unsigned char>(key)));
    for (std::size_t i = 0; i < bar->items.size(); ++i) {
        // The first item with the mnemonic wins here. Cycling between duplicates happens in
        // onChar(), once a loop is running.
        if (mnemonicOf(bar->items[i].text) != wanted) continue;
        Tracker tracker(hwnd, TPM_LEFTBUTTON, true);
        tracker.trackBar(window->menu, static_cast<int>(i), true, true);
        return;
    }
}

bool menuLoopRunning() { return activeTracker != nullptr; }

// Ends only the innermost loop of the calling thread; an outer loop it interrupted carries on.
bool endMenuLoop() {
    if (!activeTracker) return false;
    activeTracker->finish();
    return true;
}

} // namespace win::menus

using namespace win;
using namespace win::menus;

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, TPMPARAMS*) {
    if (!find(menu) || !IsWindow(owner)) return FALSE;
    // A second loop on the same thread is refused unless the caller asks for nesting.
    if (menuLoopRunning() && !(flags & TPM_RECURSE)) return FALSE;
    Tracker tracker(owner, flags, false);
    const UINT result = tracker.trackPopup(menu, POINT{x, y}, false);
    // With TPM_RETURNCMD the result is the command id, or 0 if the menu was dismissed. Without it
    // TRUE is returned whether or not anything was chosen.
    return (flags & TPM_RETURNCMD) ? static_cast<BOOL>(result) : TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    // The unnamed int and rectangle take no part; Win32 documents them as reserved and ignored.
    return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

// FALSE when this thread has no menu loop. Otherwise the menus are still up on return and close as
// the loop ends.
BOOL EndMenu() { return endMenuLoop() ? TRUE : FALSE; }
