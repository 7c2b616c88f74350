// The tree view: items in a tree, each shown in a row below its parent when the parent is
// expanded, with lines (TVS_HASLINES) and plus/minus buttons (TVS_HASBUTTONS), images and one
// selected item. Expanding and selecting are offered to the parent first (TVN_ITEMEXPANDING,
// TVN_SELCHANGING may refuse) and told afterwards; painting asks the parent through
// NM_CUSTOMDRAW for the tree and each item.
//
// Geometry: a row is a text line or an image, whichever is higher, plus 2 pixels (unless
// TVM_SETITEMHEIGHT set it); an item starts `indent` (19) pixels right of its parent, one more
// step with TVS_LINESATROOT; its image comes first, its text 3 pixels after the image, the text's
// area 2 pixels wider on either side than the text.

#include "platform/controls/ComCtlClasses.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/controls/ComCtlSupport.h"
#include "platform/controls/NativeClasses.h"

namespace controls {

namespace {

constexpr int imageGap = 3;
constexpr int itemTextMargin = 2;
constexpr UINT byMouse = TVC_BYMOUSE;
constexpr UINT byKeyboard = TVC_BYKEYBOARD;

// One item. Links to the parent and children are plain pointers; the memory belongs to
// Tree::owned, so a node must leave its parent's children list before it is freed there.
struct Node {
    std::string text;
    int image = 0;
    int selectedImage = 0;
    UINT state = 0;
    LPARAM data = 0;
    // Lets a parent window show an expandable item and insert the children during
    // TVN_ITEMEXPANDING. A value of zero or below falls back to whether children exist.
    int childrenFlag = 0;  // cChildren: 1 shows a button before the children exist
    Node* parent = nullptr;
    std::vector<Node*> children;
};

// State of one tree window. A node made by insert is recorded three times: in its parent's
// children (order), in owned (lifetime) and in alive (valid handles). insert and removeNode must
// keep all three in step. The rows on screen are not stored but derived from the expanded bits, so
// there is no row cache to refresh after a change.
struct Tree {
    // Unseen anchor for the top-level items. It is not in alive, so it is neither counted nor
    // reachable through a handle, and a null parent is what marks it in the upward loops.
    Node root;
    std::vector<std::unique_ptr<Node>> owned;
    // Handles are node addresses passed in from outside, so they are looked up here before being
    // dereferenced.
    std::set<const Node*> alive;
    Node* selected = nullptr;
    HIMAGELIST images = nullptr;
    HIMAGELIST stateImages = nullptr;
    HFONT font = nullptr;
    COLORREF background = CLR_DEFAULT;
    COLORREF textColor = CLR_DEFAULT;
    COLORREF lineColor = CLR_DEFAULT;
    int indent = 19;
    // Zero means the height follows the font and the images.
    int itemHeight = 0;
    // Counts rows, not pixels. Code may set it out of range as long as it then calls changed(),
    // which clamps it.
    int top = 0;  // the first visible row
    bool focused = false;
};

using TreeStates = NativeState<Tree>;

HTREEITEM handleOf(const Node* node) { return reinterpret_cast<HTREEITEM>(const_cast<Node*>(node)); }

// The cast pointer is compared but not read until the lookup succeeds, so a null handle, TVI_ROOT
// or the handle of a deleted item gives null instead of a bad access.
Node* nodeOf(Tree& tree, HTREEITEM item) {
    auto* node = reinterpret_cast<Node*>(item);
    return tree.alive.count(node) ? node : nullptr;
}

// Stops before the hidden root: a top-level item has level 0, its child level 1.
int levelOf(const Node* node) {
    int level = 0;
    for (const Node* p = node->parent; p && p->parent; p = p->parent) ++level;
    return level;
}

bool hasChildren(const Node* node) { return !node->children.empty() || node->childrenFlag > 0; }
bool expanded(const Node* node) { return (node->state & TVIS_EXPANDED) != 0; }

// Scrolling, hit testing and painting all divide or multiply by this value, so it must stay above
// zero. With a 13 pixel text line and 16 pixel images it is 16 + 2 = 18.
int rowHeight(const Tree& tree) {
    if (tree.itemHeight > 0) return tree.itemHeight;
    return std::max<int>(lineHeightOf(tree.font), imageSizeOf(tree.images).cy) + 2;
}

// Depth-first walk that puts an item before its children and skips the children of a collapsed
// item. The root's own state is not looked at, so the top level is always listed.
void collectVisible(Node* node, std::vector<Node*>& out) {
    for (Node* child : node->children) {
        out.push_back(child);
        if (expanded(child)) collectVisible(child, out);
    }
}

std::vector<Node*> visibleRows(Tree& tree) {
    std::vector<Node*> rows;
    collectVisible(&tree.root, rows);
    return rows;
}

// Gives -1 for an item under a collapsed ancestor. The index counts from the start of the tree,
// not from the scroll position.
int rowOf(Tree& tree, const Node* node) {
    const std::vector<Node*> rows = visibleRows(tree);
    const auto at = std::find(rows.begin(), rows.end(), node);
    return at == rows.end() ? -1 : static_cast<int>(at - rows.begin());
}

// Left edge of the item's image, or of its text when there is no image. With an indent of 19, a
// level 1 item starts at 19, or at 38 with TVS_LINESATROOT.
int contentLeft(HWND hwnd, const Tree& tree, const Node* node) {
    const int steps = levelOf(node) + ((styleOf(hwnd) & TVS_LINESATROOT) ? 1 : 0);
    return steps * tree.indent;
}

// An item without a row gives an empty rectangle. A row above the scroll position gets a negative
// y: with top 3 and height 18, row 1 lies at -36.
RECT rowRect(HWND hwnd, Tree& tree, const Node* node) {
    const int row = rowOf(tree, node);
    if (row < 0) return RECT();
    RECT client;
    GetClientRect(hwnd, &client);
    const int y = (row - tree.top) * rowHeight(tree);
    return Rect(client.Left, y, client.Right, y + rowHeight(tree));
}

RECT imageRect(HWND hwnd, Tree& tree, const Node* node) {
    const RECT row = rowRect(hwnd, tree, node);
    const SIZE image = imageSizeOf(tree.images);
    const int left = contentLeft(hwnd, tree, node);
    return Bounds(left, row.Top + (row.Height() - image.cy) / 2, image.cx, image.cy);
}

// An image width of 0 means no image, and then the gap is dropped too. Otherwise, for content at
// 19, a 16 pixel image and text 40 wide, the image ends at 35, the area runs from 38 to 82 and the
// text itself from 40 to 80.
RECT textRect(HWND hwnd, Tree& tree, const Node* node) {
    const RECT row = rowRect(hwnd, tree, node);
    const RECT image = imageRect(hwnd, tree, node);
    const int left = image.Width() > 0 ? image.Right + imageGap : contentLeft(hwnd, tree, node);
    return Rect(left, row.Top, left + textExtent(tree.font, node->text).cx + 2 * itemTextMargin, row.Bottom);
}

// A 9 by 9 box centred in the indent step left of the content. With content at 19 and an indent of
// 19 the centre is 19 - 9 = 10, so the box covers 6 up to but not including 15, the same column as
// the item's vertical line.
RECT buttonRect(HWND hwnd, Tree& tree, const Node* node) {
    const RECT row = rowRect(hwnd, tree, node);
    const int centreX = contentLeft(hwnd, tree, node) - tree.indent / 2;
    const int centreY = row.Top + row.Height() / 2;
    return Rect(centreX - 4, centreY - 4, centreX + 5, centreY + 5);
}

// Clamps the scroll position before publishing it, so rows removed or collapsed cannot leave the
// view past the end. With 12 rows and a page of 5, top may run from 0 to 7, which is also the
// furthest a scroll bar with maximum 11 and page 5 can go.
void updateScrollBar(HWND hwnd, Tree& tree) {
    RECT client;
    GetClientRect(hwnd, &client);
    const int rows = static_cast<int>(visibleRows(tree).size());
    // Whole rows only; at least 1, so a window lower than one row can still scroll.
    const int page = std::max(1, client.Height() / rowHeight(tree));
    tree.top = std::clamp(tree.top, 0, std::max(0, rows - page));
    const bool needed = rows > page;
    ShowScrollBar(hwnd, SB_VERT, needed ? TRUE : FALSE);
    if (!needed) return;
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMax = rows - 1;
    info.nPage = static_cast<UINT>(page);
    info.nPos = tree.top;
    SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
}

// Call this after anything that alters the rows, their height or top. The clamp has to come before
// the repaint, since painting starts at top.
void changed(HWND hwnd, Tree& tree) {
    updateScrollBar(hwnd, tree);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Snapshot for notifications, without the text. It does not follow later changes to the node, so
// callers take it again once they have changed the state. A null node gives an untouched record,
// used when there is no old or new selection.
TVITEM itemRecord(const Node* node) {
    TVITEM item;
    if (!node) return item;
    item.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    item.hItem = handleOf(node);
    item.state = node->state;
    item.lParam = node->data;
    item.iImage = node->image;
    item.iSelectedImage = node->selectedImage;
    return item;
}

// True means the item is in the wanted state, including when it already was, in which case the
// parent hears nothing. False means no such item, no children, a refusal, or an item deleted while
// the parent was being asked.
bool expand(HWND hwnd, Tree& tree, Node* node, WPARAM how) {
    if (!node || !hasChildren(node)) return false;
    const bool open = expanded(node);
    const bool wanted = how == TVE_TOGGLE ? !open : how == TVE_EXPAND;
    if (wanted == open) return true;
    NMTREEVIEW change;
    change.action = static_cast<UINT>(wanted ? TVE_EXPAND : TVE_COLLAPSE);
    change.itemNew = itemRecord(node);
    if (notifyParent(hwnd, change.hdr, TVN_ITEMEXPANDING) != 0) return false;
    // The parent may delete items while handling the notification, so the node is checked again
    // before its state is written.
    if (!tree.alive.count(node)) return false;
    // Collapsing leaves TVIS_EXPANDEDONCE set, so the parent can tell a first expansion from a
    // later one.
    node->state = wanted ? (node->state | TVIS_EXPANDED | TVIS_EXPANDEDONCE) : (node->state & ~TVIS_EXPANDED);
    // Collapsing over the selected item selects the collapsed item instead.
    if (!wanted)
        for (Node* p = tree.selected ? tree.selected->parent : nullptr; p; p = p->parent)
            if (p == node) tree.selected = node;
    changed(hwnd, tree);
    change.itemNew = itemRecord(node);
    notifyParent(hwnd, change.hdr, TVN_ITEMEXPANDED);
    return true;
}

// Moves the selection and its state bit together. Selecting the current item again succeeds
// without notifications, and a null node clears the selection. The parent can refuse only at
// TVN_SELCHANGING; TVN_SELCHANGED comes after the state and the rows are updated.
bool select(HWND hwnd, Tree& tree, Node* node, UINT action) {
    if (node == tree.selected) return true;
    NMTREEVIEW change;
    change.action = action;
    change.itemOld = itemRecord(tree.selected);
    change.itemNew = itemRecord(node);
    if (notifyParent(hwnd, change.hdr, TVN_SELCHANGING) != 0) return false;
    if (tree.selected) tree.selected->state &= ~TVIS_SELECTED;
    tree.selected = node;
    if (node) {
        node->state |= TVIS_SELECTED;
        // Opens the collapsed ancestors so the selected item has a row. The parent is asked for
        // each through expand; a refusal leaves that ancestor closed but does not undo the
        // selection.
        for (Node* p = node->parent; p && p->parent; p = p->parent)
            if (!expanded(p)) expand(hwnd, tree, p, TVE_EXPAND);
    }
    changed(hwnd, tree);
    change.itemNew = itemRecord(node);
    notifyParent(hwnd, change.hdr, TVN_SELCHANGED);
    return true;
}

// Deletes a subtree from the bottom up, so TVN_DELETEITEM for the children arrives before that of
// their parent. The notification goes out while the node is still registered, so its handle and
// data can still be used in the handler. Callers update the scroll bar themselves, once for the
// whole deletion.
void removeNode(HWND hwnd, Tree& tree, Node* node) {
    // Works on a copy, because each call erases the child from the list being walked.
    for (Node* child : std::vector<Node*>(node->children)) removeNode(hwnd, tree, child);
    NMTREEVIEW gone;
    gone.itemOld = itemRecord(node);
    notifyParent(hwnd, gone.hdr, TVN_DELETEITEM);
    if (tree.selected == node) tree.selected = nullptr;
    auto& siblings = node->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
    tree.alive.erase(node);
    // Frees the node, so it must come last: the erasures above still need its address and its
    // parent link.
    tree.owned.erase(std::remove_if(tree.owned.begin(), tree.owned.end(), [&](const auto& p) { return p.get() == node; }),
                     tree.owned.end());
}

// Creates the node from the fields named in the mask; the others keep their defaults. An unknown
// parent handle inserts nothing and gives null. The caller must call changed() afterwards.
Node* insert(Tree& tree, const TVINSERTSTRUCT& insertion) {
    Node* parent = insertion.hParent == nullptr || insertion.hParent == TVI_ROOT ? &tree.root : nodeOf(tree, insertion.hParent);
    if (!parent) return nullptr;
    auto node = std::make_unique<Node>();
    const TVITEM& item = insertion.item;
    if ((item.mask & TVIF_TEXT) && item.pszText) node->text = item.pszText;
    if (item.mask & TVIF_IMAGE) node->image = item.iImage;
    if (item.mask & TVIF_SELECTEDIMAGE) node->selectedImage = item.iSelectedImage;
    // Takes the bits present in both state and stateMask. TVIS_SELECTED is stripped because
    // selecting must go through select, which keeps tree.selected in agreement with the bit.
    if (item.mask & TVIF_STATE) node->state = item.state & item.stateMask & ~TVIS_SELECTED;
    if (item.mask & TVIF_PARAM) node->data = item.lParam;
    if (item.mask & TVIF_CHILDREN) node->childrenFlag = item.cChildren;
    node->parent = parent;
    Node* raw = node.get();
    auto& siblings = parent->children;
    // The end is the default place, used for TVI_LAST, a null handle and a handle that is not
    // among these siblings.
    auto where = siblings.end();
    if (insertion.hInsertAfter == TVI_FIRST) {
        where = siblings.begin();
    } else if (insertion.hInsertAfter == TVI_SORT) {
        where = std::find_if(siblings.begin(), siblings.end(), [&](Node* other) { return raw->text < other->text; });
    } else if (insertion.hInsertAfter != TVI_LAST && insertion.hInsertAfter) {
        auto after = std::find(siblings.begin(), siblings.end(), reinterpret_cast<Node*>(insertion.hInsertAfter));
        if (after != siblings.end()) where = after + 1;
    }
    siblings.insert(where, raw);
    tree.alive.insert(raw);
    tree.owned.push_back(std::move(node));
    return raw;
}

// The first switch holds the queries about the tree as a whole, which work without an item; the
// rest give null when there is none. A neighbour that does not exist also gives null.
Node* nextOf(Tree& tree, Node* node, WPARAM how) {
    switch (how) {
    case TVGN_ROOT: return tree.root.children.empty() ? nullptr : tree.root.children.front();
    case TVGN_CARET: return tree.selected;
    case TVGN_FIRSTVISIBLE: {
        const std::vector<Node*> rows = visibleRows(tree);
        return tree.top < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(tree.top)] : nullptr;
    }
    default: break;
    }
    if (!node) return nullptr;
    switch (how) {
    case TVGN_PARENT: return node->parent && node->parent != &tree.root ? node->parent : nullptr;
    case TVGN_CHILD: return node->children.empty() ? nullptr : node->children.front();
    case TVGN_NEXT:
    case TVGN_PREVIOUS: {
        // A node with a valid handle has a parent, since insert sets it to the root at least, and
        // it is in that parent's list.
        const auto& siblings = node->parent->children;
        const auto at = std::find(siblings.begin(), siblings.end(), node);
        if (how == TVGN_NEXT) return at + 1 < siblings.end() ? *(at + 1) : nullptr;
        return at == siblings.begin() ? nullptr : *(at - 1);
    }
    // Visible here means not hidden by a collapsed ancestor; the row may be scrolled out of the
    // window.
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
        const std::vector<Node*> rows = visibleRows(tree);
        const auto at = std::find(rows.begin(), rows.end(), node);
        if (at == rows.end()) return nullptr;
        if (how == TVGN_NEXTVISIBLE) return at + 1 < rows.end() ? *(at + 1) : nullptr;
        return at == rows.begin() ? nullptr : *(at - 1);
    }
    default: return nullptr;
    }
}

// Finds the row from y alone, then the part from x, so a point beside the text still gives the
// item. With top 3, height 18 and y 40 the row is 3 + 2 = 5.
Node* hitTest(HWND hwnd, Tree& tree, POINT p, UINT* flags) {
    *flags = TVHT_NOWHERE;
    const std::vector<Node*> rows = visibleRows(tree);
    // Negative y is treated apart because integer division rounds towards zero: -5 / 18 is 0 and
    // would name the top row.
    const int row = tree.top + (p.Y >= 0 ? p.Y / rowHeight(tree) : -1);
    if (p.Y < 0 || row >= static_cast<int>(rows.size())) return nullptr;
    Node* node = rows[static_cast<std::size_t>(row)];
    const RECT text = textRect(hwnd, tree, node);
    const RECT image = imageRect(hwnd, tree, node);
    if (text.Contains(p)) *flags = TVHT_ONITEMLABEL;
    else if (image.Width() > 0 && image.Left <= p.X && p.X < image.Right) *flags = TVHT_ONITEMICON;
    else if (p.X >= text.Right) *flags = TVHT_ONITEMRIGHT;
    else if (hasChildren(node) && (styleOf(hwnd) & TVS_HASBUTTONS) && p.X >= contentLeft(hwnd, tree, node) - tree.indent)
        *flags = TVHT_ONITEMBUTTON;
    else *flags = TVHT_ONITEMINDENT;
    return node;
}

// ---- Painting ----

void dottedLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF color) {
    // Every other pixel, as the classic tree draws its lines.
    const int dx = x2 > x1 ? 1 : 0, dy = y2 > y1 ? 1 : 0;
    // The end point is left out, and equal ends draw nothing. Choosing dots by x + y rather than
    // by distance from the start makes the pieces of neighbouring rows and the side branches share
    // one pattern.
    for (int x = x1, y = y1; (dx && x < x2) || (dy && y < y2); x += dx, y += dy)
        if (((x + y) & 1) == 0) SetPixel(dc, x, y, color);
}

// Draws background, then row by row lines, button, image and text, with the parent consulted
// before and, if it asked, after. It fills the whole client area itself, which is why
// WM_ERASEBKGND does nothing.
void paint(HWND hwnd, HDC dc, Tree& tree) {
    RECT client;
    GetClientRect(hwnd, &client);
    const COLORREF background = tree.background == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : tree.background;
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    NMTVCUSTOMDRAW draw;
    // The colours are filled in before the parent is asked, so it sees the defaults and can
    // replace them.
    draw.clrText = tree.textColor == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : tree.textColor;
    draw.clrTextBk = background;
    const LRESULT whole = customDraw(hwnd, draw, CDDS_PREPAINT, dc, client, 0, 0, 0);
    if (whole & CDRF_SKIPDEFAULT) return;
    const DWORD style = styleOf(hwnd);
    const COLORREF lines = tree.lineColor == CLR_DEFAULT ? GetSysColor(COLOR_GRAYTEXT) : tree.lineColor;
    // Must be the font that textRect measures with, or the text would not fit its area.
    FontScope fontScope(dc, fontOrDefault(tree.font));
    const std::vector<Node*> rows = visibleRows(tree);
    const int height = rowHeight(tree);
    for (int row = tree.top; row < static_cast<int>(rows.size()); ++row) {
        Node* node = rows[static_cast<std::size_t>(row)];
        const RECT line = rowRect(hwnd, tree, node);
        // A last row that is partly in view is still drawn.
        if (line.Top >= client.Bottom) break;
        // A fresh copy per item keeps colours the parent sets for one item from carrying over to
        // the next.
        NMTVCUSTOMDRAW itemDraw = draw;
        itemDraw.iLevel = levelOf(node);
        UINT state = 0;
        if (node == tree.selected) state |= CDIS_SELECTED;
        if (node == tree.selected && tree.focused) state |= CDIS_FOCUS;
        LRESULT flags = CDRF_DODEFAULT;
        // Items are announced only if the parent asked for it in its answer for the whole tree.
        if (whole & CDRF_NOTIFYITEMDRAW)
            flags = customDraw(hwnd, itemDraw, CDDS_ITEMPREPAINT, dc, line, reinterpret_cast<DWORD_PTR>(node), state, node->data);
        if (!(flags & CDRF_SKIPDEFAULT)) {
            const int left = contentLeft(hwnd, tree, node);
            const int middle = line.Top + height / 2;
            const bool atRoot = !node->parent || node->parent == &tree.root;
            if ((style & TVS_HASLINES) && (!atRoot || (style & TVS_LINESATROOT))) {
                // With an indent of 19 and root lines, a top-level item has its line at x = 10 and
                // its child at 38 - 9 = 29.
                const int x = left - tree.indent / 2;
                dottedLine(dc, x, middle, left, middle, lines);
                const auto& siblings = node->parent->children;
                const bool last = siblings.back() == node;
                const bool first = siblings.front() == node && atRoot;
                // The vertical piece starts at the middle for the very first item, which has
                // nothing above, and ends at the middle for the last sibling, forming a corner.
                // Others span the row and so join up with the next.
                dottedLine(dc, x, first ? middle : line.Top, x, last ? middle : line.Bottom, lines);
                // The lines of the ancestors that still have siblings below.
                int ancestorX = x - tree.indent;
                // Steps left one indent per ancestor: from the child's line at 29 to 10 for its
                // top-level parent. Without TVS_LINESATROOT those values are 10 and -9, and the
                // check for a negative x drops the column that has no room.
                for (Node* p = node->parent; p && p->parent; p = p->parent, ancestorX -= tree.indent) {
                    const auto& around = p->parent->children;
                    if (around.back() != p && ancestorX >= 0) dottedLine(dc, ancestorX, line.Top, ancestorX, line.Bottom, lines);
                }
            }
            // Drawn after the lines so that the box covers them. Top-level items need
            // TVS_LINESATROOT, as otherwise there is no indent step to hold the button.
            if ((style & TVS_HASBUTTONS) && hasChildren(node) && (!atRoot || (style & TVS_LINESATROOT))) {
                RECT box = buttonRect(hwnd, tree, node);
                FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
                FrameRect(dc, &box, GetSysColorBrush(COLOR_GRAYTEXT));
                const int cx = box.Left + 4, cy = box.Top + 4;
                // A bar 5 pixels wide and 1 high through the centre of the box; a collapsed item
                // gets an upright one as well, making it a plus.
                RECT minus = Rect(cx - 2, cy, cx + 3, cy + 1);
                FillRect(dc, &minus, GetSysColorBrush(COLOR_WINDOWTEXT));
                if (!expanded(node)) {
                    RECT plus = Rect(cx, cy - 2, cx + 1, cy + 3);
                    FillRect(dc, &plus, GetSysColorBrush(COLOR_WINDOWTEXT));
                }
            }
            const RECT image = imageRect(hwnd, tree, node);
            if (tree.images) ImageList_Draw(tree.images, node == tree.selected ? node->selectedImage : node->image, dc, image.Left, image.Top, ILD_NORMAL);
            RECT text = textRect(hwnd, tree, node);
            // Without focus the selection is shown only with TVS_SHOWSELALWAYS, and then in button
            // colours. A highlight takes precedence over colours set by the parent.
            const bool highlighted = node == tree.selected && (tree.focused || (style & TVS_SHOWSELALWAYS));
            COLORREF textColor = itemDraw.clrText;
            if (highlighted) {
                FillRect(dc, &text, GetSysColorBrush(tree.focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
                textColor = GetSysColor(tree.focused ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
            } else if (itemDraw.clrTextBk != background) {
                HBRUSH back = CreateSolidBrush(itemDraw.clrTextBk);
                FillRect(dc, &text, back);
                DeleteObject(back);
            }
            SetTextColor(dc, textColor);
            SetBkMode(dc, TRANSPARENT);
            RECT inside = Rect(text.Left + itemTextMargin, text.Top, text.Right - itemTextMargin, text.Bottom);
            // DT_NOPREFIX shows an ampersand as it is instead of underlining the next letter.
            DrawText(dc, node->text.c_str(), -1, &inside, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            if (state & CDIS_FOCUS) DrawFocusRect(dc, &text);
        }
        if (flags & CDRF_NOTIFYPOSTPAINT)
            customDraw(hwnd, itemDraw, CDDS_ITEMPOSTPAINT, dc, line, reinterpret_cast<DWORD_PTR>(node), state, node->data);
    }
    if (whole & CDRF_NOTIFYPOSTPAINT) customDraw(hwnd, draw, CDDS_POSTPAINT, dc, client, 0, 0, 0);
}

} // namespace

// Entry point for all messages. Handles from the caller go through nodeOf first; changes that
// affect the layout end in changed(), and expanding or selecting goes through expand and select so
// that the parent is asked.
LRESULT TreeViewWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Tree* tree = TreeStates::get(hwnd);
    // The state exists from WM_NCCREATE to WM_NCDESTROY; messages outside that span get default
    // handling. WM_NCCREATE itself also reaches DefWindowProc through the default case.
    if (message == WM_NCCREATE) tree = TreeStates::attach(hwnd);
    if (!tree) return DefWindowProc(hwnd, message, wParam, lParam);
    auto node = [&](LPARAM value) { return nodeOf(*tree, reinterpret_cast<HTREEITEM>(value)); };
    switch (message) {
    case WM_NCDESTROY: TreeStates::release(hwnd); return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_SIZE: changed(hwnd, *tree); return 0;
    case WM_SETFONT:
        tree->font = reinterpret_cast<HFONT>(wParam);
        changed(hwnd, *tree);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(tree->font);
    // Both variants read the same narrow-character record.
    case TVM_INSERTITEMA:
    case TVM_INSERTITEMW: {
        const auto* insertion = reinterpret_cast<const TVINSERTSTRUCT*>(lParam);
        Node* inserted = insertion ? insert(*tree, *insertion) : nullptr;
        if (inserted) changed(hwnd, *tree);
        return reinterpret_cast<LRESULT>(handleOf(inserted));
    }
    case TVM_DELETEITEM: {
        if (reinterpret_cast<HTREEITEM>(lParam) == TVI_ROOT || lParam == 0) {
            // A copy again, since removeNode shortens the root's list.
            for (Node* child : std::vector<Node*>(tree->root.children)) removeNode(hwnd, *tree, child);
            tree->top = 0;
        } else if (Node* gone = node(lParam)) {
            removeNode(hwnd, *tree, gone);
        } else {
            return FALSE;
        }
        changed(hwnd, *tree);
        return TRUE;
    }
    // Keeps the two bits that tell collapse, expand and toggle apart; higher flag bits have no
    // effect.
    case TVM_EXPAND: return expand(hwnd, *tree, node(lParam), wParam & 3) ? TRUE : FALSE;
    case TVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect) return FALSE;
        // The caller passes the item handle in the first bytes of the rectangle, so it has to be
        // read before the result overwrites it.
        Node* target = nodeOf(*tree, *reinterpret_cast<HTREEITEM*>(rect));
        if (!target || rowOf(*tree, target) < 0) return FALSE;
        *rect = wParam ? textRect(hwnd, *tree, target) : rowRect(hwnd, *tree, target);
        return TRUE;
    }
    // Counts the items at all levels, hidden ones included.
    case TVM_GETCOUNT: return static_cast<LRESULT>(tree->alive.size());
    case TVM_GETINDENT: return tree->indent;
    case TVM_SETINDENT:
        tree->indent = std::max(1, static_cast<int>(wParam));
        changed(hwnd, *tree);
        return 0;
    case TVM_GETIMAGELIST: return reinterpret_cast<LRESULT>(wParam == 2 ? tree->stateImages : tree->images);
    // Hands back the previous list and destroys neither. The layout is redone because the image
    // height can set the row height.
    case TVM_SETIMAGELIST: {
        HIMAGELIST& slot = wParam == 2 ? tree->stateImages : tree->images;
        const HIMAGELIST old = slot;
        slot = reinterpret_cast<HIMAGELIST>(lParam);
        changed(hwnd, *tree);
        return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETNEXTITEM: return reinterpret_cast<LRESULT>(handleOf(nextOf(*tree, node(lParam), wParam)));
    case TVM_SELECTITEM:
        if (wParam == TVGN_CARET) return select(hwnd, *tree, node(lParam), 0) ? TRUE : FALSE;
        if (wParam == TVGN_FIRSTVISIBLE) {
            if (Node* target = node(lParam)) tree->top = std::max(0, rowOf(*tree, target));
            changed(hwnd, *tree);
            return TRUE;
        }
        return FALSE;
    case TVM_GETITEMA:
    case TVM_GETITEMW: {
        auto* out = reinterpret_cast<TVITEM*>(lParam);
        Node* target = out ? nodeOf(*tree, out->hItem) : nullptr;
        if (!target) return FALSE;
        if ((out->mask & TVIF_TEXT) && out->pszText && out->cchTextMax > 0) {
            // Leaves room for the terminator: with cchTextMax 10, a text of 15 characters is cut
            // to 9. A missing or empty buffer skips the text but the other fields are still
            // answered.
            const std::size_t count = std::min<std::size_t>(target->text.size(), static_cast<std::size_t>(out->cchTextMax - 1));
            std::memcpy(out->pszText, target->text.data(), count);
            out->pszText[count] = '\0';
        }
        if (out->mask & TVIF_IMAGE) out->iImage = target->image;
        if (out->mask & TVIF_SELECTEDIMAGE) out->iSelectedImage = target->selectedImage;
        // A zero mask is taken as a request for the low 16 bits.
        if (out->mask & TVIF_STATE) out->state = target->state & (out->stateMask ? out->stateMask : 0xFFFFu);
        if (out->mask & TVIF_PARAM) out->lParam = target->data;
        if (out->mask & TVIF_CHILDREN) out->cChildren = hasChildren(target) ? 1 : 0;
        return TRUE;
    }
    case TVM_SETITEMA:
    case TVM_SETITEMW: {
        const auto* in = reinterpret_cast<const TVITEM*>(lParam);
        Node* target = in ? nodeOf(*tree, in->hItem) : nullptr;
        if (!target) return FALSE;
        if ((in->mask & TVIF_TEXT) && in->pszText) target->text = in->pszText;
        if (in->mask & TVIF_IMAGE) target->image = in->iImage;
        if (in->mask & TVIF_SELECTEDIMAGE) target->selectedImage = in->iSelectedImage;
        if (in->mask & TVIF_PARAM) target->data = in->lParam;
        if (in->mask & TVIF_CHILDREN) target->childrenFlag = in->cChildren;
        if (in->mask & TVIF_STATE) {
            // Selected and expanded are kept out, since writing them directly would bypass the
            // parent's notifications and tree.selected.
            const UINT mask = in->stateMask & ~(TVIS_SELECTED | TVIS_EXPANDED);
            target->state = (target->state & ~mask) | (in->state & mask);
        }
        changed(hwnd, *tree);
        return TRUE;
    }
    case TVM_GETVISIBLECOUNT: {
        RECT client;
        GetClientRect(hwnd, &client);
        return client.Height() / rowHeight(*tree);
    }
    case TVM_HITTEST: {
        auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
        if (!info) return 0;
        info->hItem = handleOf(hitTest(hwnd, *tree, info->pt, &info->flags));
        return reinterpret_cast<LRESULT>(info->hItem);
    }
    case TVM_ENSUREVISIBLE: {
        Node* target = node(lParam);
        if (!target) return FALSE;
        for (Node* p = target->parent; p && p->parent; p = p->parent) expand(hwnd, *tree, p, TVE_EXPAND);
        RECT client;
        GetClientRect(hwnd, &client);
        // Must be looked up after the ancestors are opened, because opening them creates and
        // shifts rows.
        const int row = rowOf(*tree, target);
        const int page = std::max(1, client.Height() / rowHeight(*tree));
        // Scrolls as little as possible: with top 2 and page 5, row 9 gives top 9 - 5 + 1 = 5, so
        // it becomes the last full row; a row already in view leaves top alone.
        if (row < tree->top) tree->top = row;
        else if (row >= tree->top + page) tree->top = row - page + 1;
        changed(hwnd, *tree);
        return TRUE;
    }
    case TVM_SETITEMHEIGHT: {
        const int old = rowHeight(*tree);
        // -1 is tested as a 16-bit value and returns to the automatic height.
        tree->itemHeight = static_cast<short>(wParam) == -1 ? 0 : static_cast<int>(wParam);
        changed(hwnd, *tree);
        return old;
    }
    case TVM_GETITEMHEIGHT: return rowHeight(*tree);
    case TVM_SETBKCOLOR:
    case TVM_SETTEXTCOLOR:
    case TVM_SETLINECOLOR: {
        COLORREF& slot = message == TVM_SETBKCOLOR ? tree->background : message == TVM_SETTEXTCOLOR ? tree->textColor : tree->lineColor;
        const COLORREF old = slot;
        // -1 (CLR_DEFAULT for lines) goes back to the system colour; the old value is answered,
        // -1 when it was the system's.
        slot = static_cast<COLORREF>(lParam) == CLR_NONE ? CLR_DEFAULT : static_cast<COLORREF>(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return old == CLR_DEFAULT ? -1 : static_cast<LRESULT>(old);
    }
    case TVM_GETBKCOLOR: return tree->background == CLR_DEFAULT ? -1 : static_cast<LRESULT>(tree->background);
    case TVM_GETTEXTCOLOR: return tree->textColor == CLR_DEFAULT ? -1 : static_cast<LRESULT>(tree->textColor);
    case TVM_GETLINECOLOR: return static_cast<LRESULT>(tree->lineColor);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(hwnd);
        UINT flags = 0;
        Node* hit = hitTest(hwnd, *tree, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &flags);
        // A click on the button expands or collapses without selecting the item. The second press
        // of a quick pair arrives as a double click, so it must toggle here too.
        if (hit && (flags & TVHT_ONITEMBUTTON)) {
            expand(hwnd, *tree, hit, TVE_TOGGLE);
        } else if (hit && (flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON))) {
            select(hwnd, *tree, hit, byMouse);
            // The first press has normally selected the item already, so select returns at once
            // and the double click goes on to toggle it.
            if (message == WM_LBUTTONDBLCLK) expand(hwnd, *tree, hit, TVE_TOGGLE);
        }
        NMHDR header;
        notifyParent(hwnd, header, message == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_CLICK);
        return 0;
    }
    case WM_KEYDOWN: {
        Node* current = tree->selected;
        const std::vector<Node*> rows = visibleRows(*tree);
        // With nothing selected, any key selects the first row and does nothing else.
        if (!current) {
            if (!rows.empty()) select(hwnd, *tree, rows.front(), byKeyboard);
            return 0;
        }
        switch (static_cast<int>(wParam)) {
        case VK_DOWN:
            if (Node* next = nextOf(*tree, current, TVGN_NEXTVISIBLE)) select(hwnd, *tree, next, byKeyboard);
            break;
        case VK_UP:
            if (Node* previous = nextOf(*tree, current, TVGN_PREVIOUSVISIBLE)) select(hwnd, *tree, previous, byKeyboard);
            break;
        case VK_RIGHT:
            // The first press opens the item, the next moves to its first child. Left mirrors
            // this: close first, then go to the parent.
            if (hasChildren(current) && !expanded(current)) expand(hwnd, *tree, current, TVE_EXPAND);
            else if (!current->children.empty()) select(hwnd, *tree, current->children.front(), byKeyboard);
            break;
        case VK_LEFT:
            if (expanded(current)) expand(hwnd, *tree, current, TVE_COLLAPSE);
            else if (current->parent && current->parent != &tree->root) select(hwnd, *tree, current->parent, byKeyboard);
            break;
        case 0x6B: expand(hwnd, *tree, current, TVE_EXPAND); break;    // the keypad's plus
        case 0x6D: expand(hwnd, *tree, current, TVE_COLLAPSE); break;  // the keypad's minus
        default: break;
        }
        // Reads the selection again, because the key may have moved it or the parent may have
        // changed it meanwhile.
        if (tree->selected) SendMessage(hwnd, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(handleOf(tree->selected)));
        return 0;
    }
    // Without this a dialog would use the arrow keys to move between its controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        tree->focused = message == WM_SETFOCUS;
        // The highlight and the focus rectangle depend on the focus, so the tree is redrawn on
        // both changes.
        InvalidateRect(hwnd, nullptr, FALSE);
        NMHDR header;
        notifyParent(hwnd, header, tree->focused ? NM_SETFOCUS : NM_KILLFOCUS);
        return 0;
    }
    case WM_VSCROLL: {
        RECT client;
        GetClientRect(hwnd, &client);
        const int page = std::max(1, client.Height() / rowHeight(*tree));
        // These steps may go out of range; changed() clamps them, so a line up at the top gives -1
        // and then 0 again. Other scroll codes leave the position alone.
        switch (LOWORD(wParam)) {
        case SB_LINEUP: --tree->top; break;
        case SB_LINEDOWN: ++tree->top; break;
        case SB_PAGEUP: tree->top -= page; break;
        case SB_PAGEDOWN: tree->top += page; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: tree->top = static_cast<short>(HIWORD(wParam)); break;
        default: return 0;
        }
        changed(hwnd, *tree);
        return 0;
    }
    // Claims the erasing as done; paint fills the background, and erasing first would cause
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        PaintScope scope(hwnd, wParam);
        paint(hwnd, scope.dc(), *tree);
        return 0;
    }
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace controls
