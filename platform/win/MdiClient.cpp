// The client window of a multiple-document frame ("MDIClient"), and DefFrameProc and
// DefMDIChildProc.

#include "platform/win/Mdi.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/win/MenuModel.h"
#include "platform/win/Metrics.h"
#include "platform/win/WindowManager.h"

namespace win {

namespace {

// What one client window knows of its children and its frame. WM_CREATE allocates it and stores
// the pointer in the window's long at offset 0; WM_NCDESTROY clears that and deletes it. The
// functions here find it again through stateOf.
struct ClientState {
    HWND frame = nullptr;
    HMENU windowMenu = nullptr;
    UINT firstChildId = 0;
    // In the order the children were made; a child's identifier is firstChildId + its index.
    std::vector<HWND> children;
    // Null while no child is active. It is set before the messages about the change go out, so
    // that handlers already see the new child.
    HWND active = nullptr;
    // The maximised child whose buttons are in the frame's menu bar, and that bar.
    HWND merged = nullptr;
    // Kept apart from the frame's present menu, so that unmerge takes the items out of the very
    // bar they were put into. Null when the frame had no bar at that time.
    HMENU mergedBar = nullptr;
    // The frame's own caption while a maximised child's name is shown in it.
    std::string frameTitle;
    // Items this client added to the window menu (a separator and one item per child).
    std::vector<UINT> listedIds;
    // The separator is appended with identifier 0 and so cannot be found among listedIds; this
    // flag remembers that it was added.
    bool listSeparator = false;
    // True from the posting of WM_MDICALCSCROLL until it is handled.
    bool scrollPending = false;
    // The scroll origin: how far the view has moved from the client's own origin.
    POINT scrolled{0, 0};
};

// Null once WM_NCDESTROY has cleared the slot, so callers test the result before they use it.
ClientState* stateOf(HWND client) { return reinterpret_cast<ClientState*>(GetWindowLongPtr(client, 0)); }

// A value in the parent's slot is not enough, as another window class may keep data of its own
// there; the class name settles it. DefMDIChildProc treats a null result as an ordinary window.
HWND clientOf(HWND child) {
    const HWND parent = GetParent(child);
    return parent && stateOf(parent) && GetClassNameString(parent) == "MDIClient" ? parent : nullptr;
}

// The step between cascaded children: a caption and a sizing frame.
int cascadeStep() { return GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME); }

RECT clientArea(HWND client) {
    RECT r;
    GetClientRect(client, &r);
    return r;
}

// The non-client widths of a child window on each side: its window rectangle for a client
// rectangle `inside` is `inside` grown by these.
RECT frameOf(HWND child) {
    Window* window = windowOf(child);
    const RECT probe = Rect(0, 0, 1000, 1000);
    // Lays out a sample rectangle of 1000 by 1000 and takes the differences. A client part from
    // (4, 23) to (996, 996) gives widths of 4, 23, 4 and 4. The maximised and minimised styles are
    // masked out, so that the widths are those of the normal frame whatever state the child is in.
    const NonClientLayout layout = nonClientLayout(window->style & ~(WS_MAXIMIZE | WS_MINIMIZE), window->exStyle, 0, probe);
    return Rect(layout.client.Left, layout.client.Top, probe.Right - layout.client.Right, probe.Bottom - layout.client.Bottom);
}

// A maximised child's window: its client area covers the client's, its frame lies outside.
RECT maximizedRect(HWND client, HWND child) {
    // With a client area of 800 by 600 and frame widths of 4, 23, 4 and 4, the child reaches from
    // (-4, -23) to (804, 604), which leaves it a client area of exactly 800 by 600.
    const RECT area = clientArea(client);
    const RECT frame = frameOf(child);
    return Rect(-frame.Left, -frame.Top, area.Right + frame.Right, area.Bottom + frame.Bottom);
}

// Lists the children from the topmost down. Only windows that createChild has registered count, so
// a child that is still being created, or has just been taken off the list, is left out.
std::vector<HWND> childrenInZOrder(HWND client) {
    std::vector<HWND> result;
    for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        ClientState* state = stateOf(client);
        if (state && std::find(state->children.begin(), state->children.end(), child) != state->children.end())
            result.push_back(child);
    }
    return result;
}

// A run of moves and size changes leads to one recalculation: while a message is pending, further
// requests do nothing. Since the message is posted, the work is done after the present change has
// finished.
void postScrollUpdate(HWND client) {
    ClientState* state = stateOf(client);
    if (!state || state->scrollPending) return;
    state->scrollPending = true;
    PostMessage(client, WM_MDICALCSCROLL, 0, 0);
}

// ---- The window menu ----

void unlistChildren(ClientState& state) {
    // The menu may have been destroyed by its owner. Then there is nothing to delete from, and
    // only the record of the added items is dropped.
    if (!state.windowMenu || !IsMenu(state.windowMenu)) {
        state.listedIds.clear();
        state.listSeparator = false;
        return;
    }
    for (UINT id : state.listedIds) DeleteMenu(state.windowMenu, id, MF_BYCOMMAND);
    state.listedIds.clear();
    const int count = GetMenuItemCount(state.windowMenu);
    // The separator goes only if the last item really is one, so that an item which the owner
    // appended behind the list is not deleted in its place.
    if (state.listSeparator && count > 0 && (GetMenuState(state.windowMenu, static_cast<UINT>(count - 1), MF_BYPOSITION) & MF_SEPARATOR))
        DeleteMenu(state.windowMenu, static_cast<UINT>(count - 1), MF_BYPOSITION);
    state.listSeparator = false;
}

// The children are listed after a separator as "&1 Title" to "&9 Title", the active one checked.
void listChildren(ClientState& state) {
    // The old entries go first, so the function can be called after each change of the children,
    // their titles or the active one without doubling the list.
    unlistChildren(state);
    if (!state.windowMenu || !IsMenu(state.windowMenu)) return;
    std::vector<std::pair<UINT, HWND>> shown;
    // The identifier comes from the child's index in the whole list, not from its number in the
    // menu. With firstChildId 100 and the second of three children hidden, the menu shows "&1"
    // with identifier 100 and "&2" with 102, and DefFrameProc finds the right child from either.
    for (std::size_t i = 0; i < state.children.size() && shown.size() < 9; ++i)
        if (IsWindowVisible(state.children[i])) shown.emplace_back(state.firstChildId + static_cast<UINT>(i), state.children[i]);
    // Without a visible child the separator is left out too.
    if (shown.empty()) return;
    AppendMenu(state.windowMenu, MF_SEPARATOR, 0, nullptr);
    state.listSeparator = true;
    int number = 1;
    for (const auto& [id, child] : shown) {
        const std::string text = "&" + std::to_string(number++) + " " + GetWindowTextString(child);
        AppendMenu(state.windowMenu, MF_STRING | (child == state.active ? MF_CHECKED : 0), id, text.c_str());
        state.listedIds.push_back(id);
    }
}

// ---- The frame's menu bar and caption while a child is maximised ----

// Whether the bar's first item is the child's system menu, as a maximised child puts it there.
bool leadsWithSystemMenuOf(HMENU bar, HWND child) {
    // Compares menu handles, so an owner's own popup in first place is not mistaken for the
    // child's. An empty bar gives false.
    const HMENU first = GetMenuItemCount(bar) > 0 ? GetSubMenu(bar, 0) : nullptr;
    return first && first == menus::systemMenuOf(child, false);
}

void unmerge(HWND client) {
    ClientState* state = stateOf(client);
    if (!state || !state->merged) return;
    const HWND child = state->merged;
    HMENU bar = state->mergedBar;
    // Cleared before the menu and the caption are touched: SetWindowText below sends WM_SETTEXT to
    // the frame, and DefFrameProc keeps its record of the title only while a child is merged.
    state->merged = nullptr;
    state->mergedBar = nullptr;
    if (bar && IsMenu(bar)) {
        // The child's system menu belongs to the child: it is taken out, not destroyed.
        if (leadsWithSystemMenuOf(bar, child)) RemoveMenu(bar, 0, MF_BYPOSITION);
        for (UINT command : {SC_MINIMIZE, SC_RESTORE, SC_CLOSE}) {
            // Searches from the end, where the buttons were appended, and removes one item for
            // each command. The test for MF_BITMAP spares an owner's text item that has the same
            // identifier.
            for (int i = GetMenuItemCount(bar) - 1; i >= 0; --i) {
                if (GetMenuItemID(bar, i) == command && (GetMenuState(bar, static_cast<UINT>(i), MF_BYPOSITION) & MF_BITMAP)) {
                    DeleteMenu(bar, static_cast<UINT>(i), MF_BYPOSITION);
                    break;
                }
            }
        }
    }
    // The frame may be gone already when the child is destroyed along with it.
    if (IsWindow(state->frame)) {
        SetWindowText(state->frame, state->frameTitle.c_str());
        DrawMenuBar(state->frame);
    }
}

// The child's system menu first in the bar, its minimise, restore and close buttons last.
void insertChildItems(HWND frame, HMENU bar, HWND child) {
    MENUITEMINFO system;
    system.fMask = MIIM_FTYPE | MIIM_SUBMENU | MIIM_DATA | MIIM_ID | MIIM_BITMAP;
    system.fType = MFT_BITMAP;
    system.hSubMenu = GetSystemMenu(child, FALSE);
    system.dwItemData = reinterpret_cast<ULONG_PTR>(child);
    system.wID = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(system.hSubMenu));
    system.hbmpItem = HBMMENU_SYSTEM;
    // Position 0 moves each of the owner's items one place to the right for as long as the child
    // stays merged; code that addresses the bar by position must allow for that.
    InsertMenuItem(bar, 0, TRUE, &system);
    // MF_RIGHTJUSTIFY moves this item and those after it to the right end, so the first of the
    // three buttons alone carries it. The identifiers are system commands, which DefFrameProc
    // passes on to the active child.
    AppendMenu(bar, MF_BITMAP | MF_RIGHTJUSTIFY, SC_MINIMIZE, reinterpret_cast<LPCSTR>(HBMMENU_MBAR_MINIMIZE));
    AppendMenu(bar, MF_BITMAP, SC_RESTORE, reinterpret_cast<LPCSTR>(HBMMENU_MBAR_RESTORE));
    AppendMenu(bar, MF_BITMAP, SC_CLOSE, reinterpret_cast<LPCSTR>(HBMMENU_MBAR_CLOSE));
    DrawMenuBar(frame);
}

// The frame's bar was filled anew by its owner: the maximised child's items go back in.
void restoreChildItems(ClientState& state) {
    HMENU bar = GetMenu(state.frame);
    // Acts only when the frame still shows the bar that the child was merged into; a bar exchanged
    // through WM_MDISETMENU is handled there.
    if (!state.merged || !bar || bar != state.mergedBar || !IsMenu(bar)) return;
    // The items are still in place, so a repeated refresh does not add them twice.
    if (leadsWithSystemMenuOf(bar, state.merged)) return;
    insertChildItems(state.frame, bar, state.merged);
}

void merge(HWND client, HWND child) {
    ClientState* state = stateOf(client);
    if (!state || state->merged == child) return;
    // Must come before the caption is read: it gives the frame its own title back. Otherwise
    // "Frame - [A]" would be kept as the frame's title, and the next child would make it "Frame -
    // [A] - [B]".
    unmerge(client);
    HMENU bar = GetMenu(state->frame);
    state->frameTitle = GetWindowTextString(state->frame);
    state->merged = child;
    state->mergedBar = bar;
    // A frame without a menu bar gets only the combined caption.
    if (bar) insertChildItems(state->frame, bar, child);
    const std::string title = state->frameTitle + " - [" + GetWindowTextString(child) + "]";
    // The merged child is already recorded here, so DefFrameProc recognises the text by its start,
    // "Frame - [", and does not take it for a new title of the frame.
    SetWindowText(state->frame, title.c_str());
}

// ---- Children ----

void activateChild(HWND client, HWND child);

void maximizeChild(HWND client, HWND child) {
    ClientState* state = stateOf(client);
    if (!state) return;
    // One child is maximised at a time.
    for (HWND other : state->children)
        if (other != child && IsZoomed(other)) ShowWindow(other, SW_RESTORE);
    Window* window = windowOf(child);
    if (!window) return;
    ShowWindow(child, SW_SHOWMAXIMIZED);
    // The loop above has restored the former active child, so activateChild finds no maximised
    // state to hand over.
    if (state->active != child) activateChild(client, child);
    // Does nothing if the WM_SIZE of the ShowWindow above has already merged the child by way of
    // DefMDIChildProc.
    merge(client, child);
    postScrollUpdate(client);
}

void restoreChild(HWND client, HWND child) {
    ClientState* state = stateOf(client);
    if (!state) return;
    // Unmerged before the window changes, so the WM_SIZE handler of DefMDIChildProc finds nothing
    // left to take out.
    if (state->merged == child) unmerge(client);
    ShowWindow(child, SW_RESTORE);
    postScrollUpdate(client);
}

void activateChild(HWND client, HWND child) {
    ClientState* state = stateOf(client);
    // The test against the active child also ends recursion: SetFocus below sends WM_SETFOCUS,
    // whose handler calls back here for a child that is not active.
    if (!state || child == state->active) return;
    const HWND old = state->active;
    // Another child takes the maximised state over when the active one was maximised.
    const bool keepMaximized = old && IsZoomed(old) && child;
    // Recorded before any message is sent, so that calls made from the handlers see the change as
    // done.
    state->active = child;
    if (old && IsWindow(old)) {
        SendMessage(old, WM_NCACTIVATE, FALSE, 0);
        // Both children get the same pair, the one that loses activation in wParam and the one
        // that gains it in lParam, and tell their part by comparing it with their own handle. The
        // old child hears first.
        SendMessage(old, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
    }
    // Tested again because the handlers of the old child may have destroyed the new one.
    if (child && IsWindow(child)) {
        SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        if (keepMaximized) {
            ShowWindow(child, SW_SHOWMAXIMIZED);
            ShowWindow(old, SW_RESTORE);
            // Takes the old child's buttons out of the bar if they are still there and puts this
            // child's in.
            merge(client, child);
        }
        SendMessage(child, WM_NCACTIVATE, TRUE, 0);
        SendMessage(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
        // The focus moves only while the frame's top-level window is the active one, so a child
        // activated in the background does not draw the keyboard away from the window in use. The
        // handlers just called may have destroyed the child, hence the second test.
        if (GetActiveWindow() == GetAncestor(client, GA_ROOT) && IsWindow(child)) SetFocus(child);
    }
    listChildren(*state);
}

// The next child below `from` in the z-order (or above it), wrapping around.
HWND nextChild(HWND client, HWND from, bool previous) {
    std::vector<HWND> order = childrenInZOrder(client);
    // Hidden and disabled children are passed over.
    order.erase(std::remove_if(order.begin(), order.end(), [](HWND h) { return !IsWindowVisible(h) || !IsWindowEnabled(h); }),
                order.end());
    if (order.empty()) return nullptr;
    auto at = std::find(order.begin(), order.end(), from);
    // A starting child that is null, hidden or disabled is not in the list; the topmost candidate
    // is taken then.
    if (at == order.end()) return order.front();
    // With A, B and C from the top down, the one before A is C and the one after C is A. A single
    // candidate is its own neighbour, so callers compare the result with the child they started
    // from.
    if (previous) return at == order.begin() ? order.back() : *(at - 1);
    return at + 1 == order.end() ? order.front() : *(at + 1);
}

// Runs while the child is being destroyed, told by WM_PARENTNOTIFY. A window that was not
// registered as a child is ignored.
void childGone(HWND client, HWND child) {
    ClientState* state = stateOf(client);
    if (!state) return;
    auto at = std::find(state->children.begin(), state->children.end(), child);
    if (at == state->children.end()) return;
    if (state->merged == child) unmerge(client);
    // With identifiers 100, 101 and 102, the loss of 101 turns 102 into 101. The next child made
    // then gets 100 + 2 = 102, which is free again, and an identifier less firstChildId remains an
    // index into the list.
    state->children.erase(at);
    // The identifiers stay a run from the first one.
    for (std::size_t i = 0; i < state->children.size(); ++i)
        SetWindowLongPtr(state->children[i], GWLP_ID, static_cast<LONG_PTR>(state->firstChildId + i));
    if (state->active == child) {
        // With no active child recorded, activateChild below sends no deactivation messages to the
        // window that is being destroyed.
        state->active = nullptr;
        HWND next = nullptr;
        for (HWND candidate : childrenInZOrder(client))
            if (candidate != child && IsWindowVisible(candidate)) {
                // The topmost visible child follows. Unlike in nextChild, a disabled one may be
                // chosen.
                next = candidate;
                break;
            }
        if (next) activateChild(client, next);
    }
    listChildren(*state);
    postScrollUpdate(client);
}

HWND createChild(HWND client, const MDICREATESTRUCT& create) {
    ClientState* state = stateOf(client);
    if (!state) return nullptr;
    const RECT area = clientArea(client);
    DWORD style = create.style;
    // A client made without MDIS_ALLCHILDSTYLES gives its children the full set of frame styles;
    // with it, the creator's styles stand, apart from the child and popup bits set below.
    if (!(GetWindowLongPtr(client, GWL_STYLE) & MDIS_ALLCHILDSTYLES))
        style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU | WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    style = (style | WS_CHILD) & ~WS_POPUP;
    // Read before the window is made, since its creation and activation may change which child is
    // active.
    const bool activeMaximized = state->active && IsZoomed(state->active);
    const bool visible = (style & WS_VISIBLE) != 0;
    int x = create.x, y = create.y, cx = create.cx, cy = create.cy;
    // Children without a place of their own cascade down from the client's corner.
    if (x == CW_USEDEFAULT || cx == CW_USEDEFAULT) {
        const int step = cascadeStep();
        const int width = area.Width() * 3 / 4;
        const int height = area.Height() * 3 / 4;
        // With an area of 800 by 600 and a step of 27, a child is 600 by 450, so the spare room
        // holds min(200 / 27, 150 / 27) + 1 = 6 places. The seventh child starts at the corner
        // again.
        const int slots = std::max(1, std::min((area.Width() - width) / step, (area.Height() - height) / step) + 1);
        const int slot = static_cast<int>(state->children.size()) % slots;
        // A default x sets y as well and a default cx sets cy as well; the caller's y or cy is
        // then not used.
        if (x == CW_USEDEFAULT) {
            x = slot * step;
            y = slot * step;
        }
        if (cx == CW_USEDEFAULT) {
            cx = width;
            cy = height;
        }
    }
    // Equal to firstChildId plus the index that the child gets when it is appended below.
    const UINT id = state->firstChildId + static_cast<UINT>(state->children.size());
    // Created hidden and not maximised, whatever the style asks: the child has to be in the list
    // before it is shown, because showing it sends messages whose handlers work with that list.
    const HWND child = CreateWindowEx(WS_EX_MDICHILD, create.szClass, create.szTitle, style & ~(WS_VISIBLE | WS_MAXIMIZE), x, y,
                                      cx, cy, client, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), create.hOwner,
                                      const_cast<MDICREATESTRUCT*>(&create));
    if (!child) return nullptr;
    // Looked up again, as the child's creation handlers may have destroyed the client and its
    // state with it.
    state = stateOf(client);
    if (!state) return child;
    state->children.push_back(child);
    if (visible) {
        // A new visible child takes over the maximised state of the active one, even if its own
        // style does not ask for it.
        if ((style & WS_MAXIMIZE) || activeMaximized) maximizeChild(client, child);
        else ShowWindow(child, SW_SHOW);
        // Does nothing if showing or maximising has activated the child already. A child created
        // hidden is not activated.
        activateChild(client, child);
    }
    listChildren(*state);
    postScrollUpdate(client);
    return child;
}

// Minimised children are left out, as they have their own row at the bottom.
std::vector<HWND> arrangeable(HWND client, bool skipDisabled) {
    std::vector<HWND> result;
    for (HWND child : childrenInZOrder(client))
        if (IsWindowVisible(child) && !IsIconic(child) && (!skipDisabled || IsWindowEnabled(child))) result.push_back(child);
    return result;
}

// The active child ends in front: cascaded children run from the back, top left, to the front.
void cascade(HWND client, WPARAM how) {
    ClientState* state = stateOf(client);
    if (state && state->active && IsZoomed(state->active)) restoreChild(client, state->active);
    std::vector<HWND> children = arrangeable(client, (how & MDITILE_SKIPDISABLED) != 0);
    const RECT area = clientArea(client);
    const int step = cascadeStep();
    const int width = area.Width() * 3 / 4;
    const int height = area.Height() * 3 / 4;
    int index = 0;
    // Goes from the back to the front: with a step of 27, three children land at 0, 27 and 54, the
    // topmost one furthest down and to the right. The z-order itself is not changed.
    for (auto it = children.rbegin(); it != children.rend(); ++it, ++index)
        SetWindowPos(*it, nullptr, index * step, index * step, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Tiled side by side (vertical) or one above the other (horizontal): ceil(sqrt(n)) columns (or
// rows), the windows spread over them in z-order with the extra ones in the last columns.
void tile(HWND client, WPARAM how) {
    ClientState* state = stateOf(client);
    if (state && state->active && IsZoomed(state->active)) restoreChild(client, state->active);
    std::vector<HWND> children = arrangeable(client, (how & MDITILE_SKIPDISABLED) != 0);
    const int n = static_cast<int>(children.size());
    if (n == 0) return;
    const RECT area = clientArea(client);
    const bool horizontal = (how & MDITILE_HORIZONTAL) != 0;
    // Five windows make ceil(2.24) = 3 groups. There are at most as many groups as windows, so no
    // group is empty.
    const int groups = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    // The groups share out `across`, and the windows of one group share out `along`. Tiled
    // horizontally the groups are rows, so `across` is the height.
    const int across = horizontal ? area.Height() : area.Width();
    const int along = horizontal ? area.Width() : area.Height();
    int next = 0;
    for (int group = 0; group < groups; ++group) {
        // For five windows in three groups, 5 / 3 = 1 each and 5 % 3 = 2 left over; the groups
        // from index 1 on take one more, which makes 1, 2 and 2.
        const int inGroup = n / groups + (group >= groups - n % groups ? 1 : 0);
        // Multiplying before dividing makes one group's end the start of the next, so rounding
        // leaves no gaps. A width of 800 in three groups is cut at 0, 266, 533 and 800.
        const int groupStart = group * across / groups;
        const int groupEnd = (group + 1) * across / groups;
        for (int i = 0; i < inGroup && next < n; ++i, ++next) {
            const int start = i * along / inGroup;
            const int end = (i + 1) * along / inGroup;
            RECT r = horizontal ? Rect(start, groupStart, end, groupEnd) : Rect(groupStart, start, groupEnd, end);
            SetWindowPos(children[static_cast<std::size_t>(next)], nullptr, r.Left, r.Top, r.Width(), r.Height(),
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
}

void arrangeIcons(HWND client) {
    const RECT area = clientArea(client);
    int x = 0;
    for (HWND child : childrenInZOrder(client)) {
        if (!IsIconic(child)) continue;
        // The minimised children stand side by side in z-order, the topmost at the left. Only
        // their position changes.
        SetWindowPos(child, nullptr, x, area.Bottom - GetSystemMetrics(SM_CYMINIMIZED), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        x += GetSystemMetrics(SM_CXMINIMIZED);
    }
}

// The scroll bars show how far the children reach outside the client area.
void updateScrollBars(HWND client) {
    ClientState* state = stateOf(client);
    if (!state) return;
    // Cleared first, so that a change made from here on can post another update.
    state->scrollPending = false;
    RECT area = clientArea(client);
    // Starts from the client area itself, so children that lie wholly inside leave it unchanged
    // and no bar is shown.
    RECT reach = area;
    bool maximized = false;
    for (HWND child : state->children) {
        if (!IsWindowVisible(child)) continue;
        // A maximised child's frame lies outside the client area on purpose and must not bring up
        // scroll bars.
        if (IsZoomed(child)) maximized = true;
        Window* window = windowOf(child);
        if (window) reach = reach.United(window->windowRect);
    }
    const bool horizontal = !maximized && (reach.Left < area.Left || reach.Right > area.Right);
    const bool vertical = !maximized && (reach.Top < area.Top || reach.Bottom > area.Bottom);
    ShowScrollBar(client, SB_HORZ, horizontal ? TRUE : FALSE);
    ShowScrollBar(client, SB_VERT, vertical ? TRUE : FALSE);
    // Read again, because a bar that was shown or hidden above changes the client area.
    area = clientArea(client);
    // A bar's range runs from the reach's near end (or 0) to its far end (or the area's).
    auto setRange = [client](int bar, int nearEnd, int farEnd, int areaEnd, int page) {
        // Position 0 stands for the view as it is now, since scrolling moves the children
        // themselves. In an area 800 wide with children reaching from -50 to 900, the range is -50
        // to 899 with a page of 800.
        SCROLLINFO info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = std::min(nearEnd, 0);
        info.nMax = std::max(farEnd, areaEnd) - 1;
        info.nPage = static_cast<UINT>(page);
        info.nPos = 0;
        SetScrollInfo(client, bar, &info, TRUE);
    };
    if (horizontal) setRange(SB_HORZ, reach.Left, reach.Right, area.Right, area.Width());
    if (vertical) setRange(SB_VERT, reach.Top, reach.Bottom, area.Bottom, area.Height());
}

// Scrolling moves the children; the range is worked out again afterwards.
void scrollChildren(HWND client, int bar, WORD code, int thumb) {
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    if (!GetScrollInfo(client, bar, &info)) return;
    constexpr int line = 8;
    int target = info.nPos;
    switch (code) {
    case SB_LINEUP: target -= line; break;
    case SB_LINEDOWN: target += line; break;
    case SB_PAGEUP: target -= static_cast<int>(info.nPage); break;
    case SB_PAGEDOWN: target += static_cast<int>(info.nPage); break;
    case SB_THUMBPOSITION: target = thumb; break;
    case SB_TOP: target = info.nMin; break;
    case SB_BOTTOM: target = info.nMax; break;
    // Other codes are ignored; dragging the thumb takes effect with SB_THUMBPOSITION, when it is
    // let go.
    default: return;
    }
    // The last position is where the far end meets the edge of the area: with a range of -50 to
    // 899 and a page of 800 it is 899 - 800 + 1 = 100. The inner max keeps the upper bound from
    // falling below the lower one, which std::clamp requires.
    target = std::clamp(target, info.nMin, std::max(info.nMin, info.nMax - static_cast<int>(info.nPage) + 1));
    const int delta = target - info.nPos;
    if (delta == 0) return;
    ClientState* state = stateOf(client);
    // The conditional expression yields a copy of the list, so handlers that add or remove
    // children during the moves do not disturb the loop.
    for (HWND child : state ? state->children : std::vector<HWND>()) {
        Window* window = windowOf(child);
        if (!window) continue;
        const RECT r = window->windowRect;
        // The children go against the scroll direction: a target 8 further on puts each of them 8
        // to the left or up.
        SetWindowPos(child, nullptr, r.Left - (bar == SB_HORZ ? delta : 0), r.Top - (bar == SB_VERT ? delta : 0), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    postScrollUpdate(client);
}

} // namespace

// The window procedure of the client. Requests that come as WM_MDI messages are passed to the
// functions above; what it does not know goes to DefWindowProc.
LRESULT mdiClientProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
        auto* state = new ClientState();
        state->frame = GetParent(hwnd);
        // Without a creation record there is no window menu, and the children are numbered from 0.
        if (create && create->lpCreateParams) {
            const auto* params = static_cast<const CLIENTCREATESTRUCT*>(create->lpCreateParams);
            state->windowMenu = params->hWindowMenu;
            state->firstChildId = params->idFirstChild;
        }
        SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(state));
        // The scroll bars appear only when children reach outside.
        ShowScrollBar(hwnd, SB_BOTH, FALSE);
        return 0;
    }
    case WM_NCDESTROY: {
        ClientState* state = stateOf(hwnd);
        // The slot is emptied before the state is deleted, so that any later message finds null
        // and not a dangling pointer.
        SetWindowLongPtr(hwnd, 0, 0);
        delete state;
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    case WM_MDICREATE: {
        const auto* create = reinterpret_cast<const MDICREATESTRUCT*>(lParam);
        return create ? reinterpret_cast<LRESULT>(createChild(hwnd, *create)) : 0;
    }
    case WM_MDIDESTROY: {
        const HWND child = reinterpret_cast<HWND>(wParam);
        // Only a direct child of this client is destroyed. The lists are put right by childGone,
        // which the WM_PARENTNOTIFY of the destruction calls.
        if (IsWindow(child) && GetParent(child) == hwnd) DestroyWindow(child);
        return 0;
    }
    case WM_PARENTNOTIFY:
        if (LOWORD(wParam) == WM_DESTROY) childGone(hwnd, reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_MDIACTIVATE: {
        const HWND child = reinterpret_cast<HWND>(wParam);
        if (IsWindow(child) && GetParent(child) == hwnd) activateChild(hwnd, child);
        return 0;
    }
    case WM_MDIGETACTIVE: {
        ClientState* state = stateOf(hwnd);
        const HWND active = state ? state->active : nullptr;
        // The caller may pass a BOOL in lParam to learn whether the active child is maximised;
        // null means that it does not ask.
        if (lParam) *reinterpret_cast<BOOL*>(lParam) = active && IsZoomed(active) ? TRUE : FALSE;
        return reinterpret_cast<LRESULT>(active);
    }
    case WM_MDIMAXIMIZE: maximizeChild(hwnd, reinterpret_cast<HWND>(wParam)); return 0;
    case WM_MDIRESTORE: restoreChild(hwnd, reinterpret_cast<HWND>(wParam)); return 0;
    case WM_MDINEXT: {
        ClientState* state = stateOf(hwnd);
        // A null wParam means the active child; a nonzero lParam asks for the one before it.
        const HWND from = wParam ? reinterpret_cast<HWND>(wParam) : (state ? state->active : nullptr);
        const HWND next = nextChild(hwnd, from, lParam != 0);
        if (next && next != from) {
            activateChild(hwnd, next);
            // Going forward, the child that was left drops to the bottom, so that repeated steps
            // visit all. From A, B, C the order becomes B, C, A, and the next step reaches C.
            // Without the move it would be B, A, C, and the steps would only swap A and B.
            if (from && lParam == 0) SetWindowPos(from, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
        return 0;
    }
    case WM_MDICASCADE: cascade(hwnd, wParam); return TRUE;
    case WM_MDITILE: tile(hwnd, wParam); return TRUE;
    case WM_MDIICONARRANGE: arrangeIcons(hwnd); return 0;
    case WM_MDISETMENU: {
        ClientState* state = stateOf(hwnd);
        if (!state) return 0;
        const HMENU old = GetMenu(state->frame);
        const HMENU frameMenu = reinterpret_cast<HMENU>(wParam);
        const HMENU windowMenu = reinterpret_cast<HMENU>(lParam);
        // Remembered here because unmerge clears it; the same child is merged into the new bar
        // afterwards.
        const HWND maximized = state->merged;
        // The entries have to leave the old window menu while the state still points to it.
        if (windowMenu) unlistChildren(*state);
        if (frameMenu && frameMenu != old) {
            unmerge(hwnd);
            SetMenu(state->frame, frameMenu);
            if (maximized) merge(hwnd, maximized);
        }
        if (windowMenu) state->windowMenu = windowMenu;
        listChildren(*state);
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_MDIREFRESHMENU: {
        ClientState* state = stateOf(hwnd);
        if (!state) return 0;
        restoreChildItems(*state);
        listChildren(*state);
        return reinterpret_cast<LRESULT>(GetMenu(state->frame));
    }
    case WM_MDICALCSCROLL: updateScrollBars(hwnd); return 0;
    case WM_SIZE: {
        ClientState* state = stateOf(hwnd);
        if (state && state->active && IsZoomed(state->active)) {
            const RECT r = maximizedRect(hwnd, state->active);
            // A maximised child follows the client's size, so that its client area goes on
            // covering the whole of it.
            SetWindowPos(state->active, nullptr, r.Left, r.Top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
        }
        postScrollUpdate(hwnd);
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        // The thumb position is cast to a signed 16-bit value, as ranges may begin below 0: 0xFFCE
        // stands for -50.
        scrollChildren(hwnd, message == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        return 0;
    case WM_SETFOCUS: {
        ClientState* state = stateOf(hwnd);
        // The client does not keep the focus itself but hands it to the active child, unless that
        // one is minimised.
        if (state && state->active && IsWindow(state->active) && !IsIconic(state->active)) SetFocus(state->active);
        return 0;
    }
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace win

using namespace win;

// The frame's default handling. It needs the client's handle to reach the shared state; with a
// null client, most messages just go to DefWindowProc.
LRESULT DefFrameProc(HWND frame, HWND client, UINT message, WPARAM wParam, LPARAM lParam) {
    ClientState* state = client ? stateOf(client) : nullptr;
    switch (message) {
    case WM_COMMAND: {
        // A nonzero lParam means that a control sent the command, not a menu, so its identifier
        // must not be taken for a child's.
        if (!state || lParam != 0) break;
        const UINT id = LOWORD(wParam);
        // A child's entry of the window menu activates it.
        if (id >= state->firstChildId && id < state->firstChildId + state->children.size()) {
            // The identifier less the first one is the index in the list: 102 with firstChildId
            // 100 is the third child. This relies on childGone keeping the numbers without gaps.
            const HWND child = state->children[id - state->firstChildId];
            if (IsIconic(child)) ShowWindow(child, SW_RESTORE);
            activateChild(client, child);
            return 0;
        }
        // The maximised child's buttons in the menu bar are its system commands.
        if (id >= 0xF000 && state->active) {
            SendMessage(state->active, WM_SYSCOMMAND, id, lParam);
            return 0;
        }
        break;
    }
    case WM_SIZE:
        if (client && IsWindow(client)) {
            RECT area;
            GetClientRect(frame, &area);
            // The client fills the frame's client area. Its own WM_SIZE then fits a maximised
            // child to the new size.
            MoveWindow(client, 0, 0, area.Width(), area.Height(), TRUE);
        }
        return DefWindowProc(frame, message, wParam, lParam);
    case WM_SETFOCUS:
        if (client && IsWindow(client)) SetFocus(client);
        return 0;
    case WM_SETTEXT:
        // The frame's own title: kept aside while a maximised child's name is shown with it.
        if (state && state->merged && !state->frameTitle.empty() && lParam) {
            const std::string requested = reinterpret_cast<const char*>(lParam);
            // rfind from position 0 tests the beginning only. With "Editor" kept, "Editor -
            // [Notes]" is the combined caption and changes nothing, while "Viewer" becomes the
            // title that unmerge puts back later.
            if (requested.rfind(state->frameTitle + " - [", 0) != 0) state->frameTitle = requested;
        }
        break;
    default:
        break;
    }
    return DefWindowProc(frame, message, wParam, lParam);
}

LRESULT DefMDIChildProc(HWND child, UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND client = clientOf(child);
    ClientState* state = client ? stateOf(client) : nullptr;
    if (!state) return DefWindowProc(child, message, wParam, lParam);
    switch (message) {
    case WM_SYSCOMMAND:
        // The low four bits of a system command are used by the system itself, so 0xF032 still has
        // to count as SC_MAXIMIZE (0xF030).
        switch (wParam & 0xFFF0) {
        case SC_MAXIMIZE: maximizeChild(client, child); return 0;
        case SC_RESTORE: restoreChild(client, child); return 0;
        case SC_MINIMIZE: {
            // The buttons leave the frame's bar and its caption is put back before the child
            // shrinks.
            if (state->merged == child) unmerge(client);
            // Minimised children lie in a row along the client's bottom.
            int slot = 0;
            for (HWND other : state->children)
                if (other != child && IsIconic(other)) ++slot;
            // With two other children minimised, this one gets the third place, two icon widths
            // from the left.
            if (Window* window = windowOf(child))
                window->minimizedPosition = POINT{slot * GetSystemMetrics(SM_CXMINIMIZED),
                                                  clientArea(client).Bottom - GetSystemMetrics(SM_CYMINIMIZED)};
            ShowWindow(child, SW_MINIMIZE);
            postScrollUpdate(client);
            return 0;
        }
        case SC_NEXTWINDOW: SendMessage(client, WM_MDINEXT, reinterpret_cast<WPARAM>(child), 0); return 0;
        case SC_PREVWINDOW: SendMessage(client, WM_MDINEXT, reinterpret_cast<WPARAM>(child), 1); return 0;
        case SC_KEYMENU:
            // Alt+- is the child's own system menu; every other menu key belongs to the frame.
            if (lParam == '-') {
                RECT r;
                GetWindowRect(child, &r);
                menus::trackSystemMenu(child, r.TopLeft(), true);
            } else {
                SendMessage(state->frame, WM_SYSCOMMAND, wParam, lParam);
            }
            return 0;
        default:
            return DefWindowProc(child, message, wParam, lParam);
        }
    // Closing goes through the client, which destroys the child. A child that wants to ask first
    // or to refuse handles WM_CLOSE itself and does not pass it on here.
    case WM_CLOSE: SendMessage(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(child), 0); return 0;
    case WM_CHILDACTIVATE:
    case WM_SETFOCUS:
        // A child that gets the focus by any route becomes the active one. When activateChild
        // itself set the focus, the child is active already and nothing more happens.
        if (state->active != child) activateChild(client, child);
        return message == WM_SETFOCUS ? DefWindowProc(child, message, wParam, lParam) : 0;
    case WM_MOUSEACTIVATE: {
        // A click anywhere in the child, its caption included, activates it; DefWindowProc still
        // decides what becomes of the click.
        if (state->active != child) activateChild(client, child);
        return DefWindowProc(child, message, wParam, lParam);
    }
    case WM_GETMINMAXINFO: {
        // Maximised, the child's client area covers the MDI client's; its frame lies outside.
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        // For a client area of 800 by 600 and frame widths of 4, 23, 4 and 4, the size is 808 by
        // 627 and the position (-4, -23).
        const RECT r = maximizedRect(client, child);
        info->ptMaxSize = POINT{r.Width(), r.Height()};
        info->ptMaxPosition = r.TopLeft();
        return 0;
    }
    case WM_SETTEXT: {
        // The default handling stores the new text first, since the frame's caption and the window
        // menu are built from it below.
        const LRESULT result = DefWindowProc(child, message, wParam, lParam);
        if (state->merged == child) {
            const std::string title = state->frameTitle + " - [" + GetWindowTextString(child) + "]";
            SetWindowText(state->frame, title.c_str());
        }
        listChildren(*state);
        return result;
    }
    case WM_WINDOWPOSCHANGED: {
        const LRESULT result = DefWindowProc(child, message, wParam, lParam);
        const auto* position = reinterpret_cast<const WINDOWPOS*>(lParam);
        // A child shown later than it was made becomes the active one; a hidden one gives way.
        if (position && (position->flags & SWP_SHOWWINDOW) && state->active != child) activateChild(client, child);
        if (position && (position->flags & SWP_HIDEWINDOW) && state->active == child) {
            // The child is hidden by now, so nextChild no longer finds it and returns the topmost
            // visible and enabled one.
            const HWND next = nextChild(client, child, false);
            // Cleared so that activateChild does not send deactivation messages to the hidden
            // child. If no other child can follow, none stays active.
            state->active = nullptr;
            if (next && next != child) activateChild(client, next);
            listChildren(*state);
        }
        postScrollUpdate(client);
        return result;
    }
    case WM_SIZE: {
        const LRESULT result = DefWindowProc(child, message, wParam, lParam);
        // However the child was maximised or restored, its buttons follow into or out of the
        // frame's menu bar.
        if (wParam == SIZE_MAXIMIZED && state->merged != child) {
            // Covers a child maximised by a direct ShowWindow, which does not pass through
            // maximizeChild: the others are restored here as well.
            for (HWND other : state->children)
                if (other != child && IsZoomed(other)) ShowWindow(other, SW_RESTORE);
            merge(client, child);
        } else if (wParam != SIZE_MAXIMIZED && state->merged == child) {
            // Minimising gets here too, as any size other than the maximised one takes the buttons
            // out of the bar.
            unmerge(client);
        }
        return result;
    }
    default:
        return DefWindowProc(child, message, wParam, lParam);
    }
}

HWND CreateMDIWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height, HWND client,
                     HINSTANCE instance, LPARAM lParam) {
    // The record may live on the stack, as SendMessage returns only after the child has been made.
    // Default positions and sizes pass through unchanged for createChild to fill in, and null
    // comes back when creation fails.
    MDICREATESTRUCT create;
    create.szClass = className;
    create.szTitle = title;
    create.hOwner = instance;
    create.x = x;
    create.y = y;
    create.cx = width;
    create.cy = height;
    create.style = style;
    create.lParam = lParam;
    return reinterpret_cast<HWND>(SendMessage(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
}

BOOL TranslateMDISysAccel(HWND client, MSG* msg) {
    // GetKeyState is negative while the key is held. FALSE tells the message loop to go on and
    // translate and dispatch the message as usual.
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) || GetKeyState(VK_CONTROL) >= 0) return FALSE;
    ClientState* state = stateOf(client);
    if (!state || !state->active) return FALSE;
    if (msg->wParam == static_cast<WPARAM>(VK_F4)) {
        // Sent as a system command, as the close button does, so that the child can step in before
        // it is destroyed.
        SendMessage(state->active, WM_SYSCOMMAND, SC_CLOSE, 0);
        return TRUE;
    }
    if (msg->wParam == static_cast<WPARAM>(0x75)) {  // F6
        // With Shift held the order is reversed and the previous child is activated.
        SendMessage(state->active, WM_SYSCOMMAND, GetKeyState(VK_SHIFT) < 0 ? SC_PREVWINDOW : SC_NEXTWINDOW, 0);
        return TRUE;
    }
    return FALSE;
}
