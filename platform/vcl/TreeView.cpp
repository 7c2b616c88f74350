// The class library's tree view over the native "SysTreeView32".

#include <algorithm>
#include <cstring>

#include "platform/controls/ComCtl.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ComCtrlsSupport.h"

// ---- TTreeNode --------------------------------------------------------------------------------

TTreeNode::TTreeNode(TTreeNodes* owner) : owner_(owner) {}

// A node owns its children through raw pointers and frees them recursively. No OnDeletion event or
// native message comes from here; Delete() does that part and unlinks the node first.
TTreeNode::~TTreeNode() {
    for (TTreeNode* child : children_) {
        child->parent_ = nullptr;
        child->owner_ = nullptr;
        delete child;
    }
}

TCustomTreeView* TTreeNode::TreeView() const { return owner_ ? owner_->owner_ : nullptr; }

// Hands out the live list that holds this node, so Delete() can erase from it. A root node needs a
// non-null owner_, as roots_ is reached through it.
std::vector<TTreeNode*>& TTreeNode::siblings() const { return parent_ ? parent_->children_ : owner_->roots_; }

namespace {

// Succeeds when the node has a tree, the tree has a window and the node has an item in it;
// otherwise window is left untouched. On false the setters just keep the value in the node, and
// pushNode sends it when the window is created.
bool windowOf(const TTreeNode* node, HWND& window) {
    TCustomTreeView* tree = node->TreeView();
    if (!tree || !tree->HandleAllocated() || !node->ItemId()) return false;
    window = tree->Handle();
    return true;
}

// Sends a node's text, images and button to its native item.
void pushFields(const TTreeNode* node) {
    HWND window = nullptr;
    if (!windowOf(node, window)) return;
    // A local copy, because pszText points into its buffer until SendMessage returns.
    const String text = node->Text();
    TVITEM item;
    item.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    item.hItem = node->ItemId();
    item.pszText = const_cast<char*>(text.c_str());
    item.iImage = node->ImageIndex();
    item.iSelectedImage = node->SelectedIndex();
    item.cChildren = node->HasChildren() ? 1 : 0;
    SendMessage(window, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&item));
}

} // namespace

void TTreeNode::SetText(const String& value) {
    if (value == text_) return;
    text_ = value;
    pushFields(this);
}

void TTreeNode::SetImageIndex(int value) {
    if (value == imageIndex_) return;
    imageIndex_ = value;
    pushFields(this);
}

void TTreeNode::SetSelectedIndex(int value) {
    if (value == selectedIndex_) return;
    selectedIndex_ = value;
    pushFields(this);
}

void TTreeNode::SetHasChildren(bool value) {
    if (value == hasChildren_) return;
    hasChildren_ = value;
    pushFields(this);
}

// Asks the window while there is one, because the user can open and close items there; expanded_
// answers for a node without a native item.
bool TTreeNode::Expanded() const {
    HWND window = nullptr;
    if (!windowOf(this, window)) return expanded_;
    TVITEM item;
    item.mask = TVIF_HANDLE | TVIF_STATE;
    item.hItem = itemId_;
    item.stateMask = TVIS_EXPANDED;
    SendMessage(window, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
    return (item.state & TVIS_EXPANDED) != 0;
}

// Without a native item the wish is stored, and pushNode carries it out after inserting the
// children.
void TTreeNode::SetExpanded(bool value) {
    HWND window = nullptr;
    if (!windowOf(this, window)) {
        expanded_ = value;
        return;
    }
    SendMessage(window, TVM_EXPAND, value ? TVE_EXPAND : TVE_COLLAPSE, reinterpret_cast<LPARAM>(itemId_));
    // Read back, not copied from value: the tree can decline, for example when the item has no
    // children to show.
    expanded_ = Expanded();
}

bool TTreeNode::Selected() const {
    TCustomTreeView* tree = TreeView();
    return tree && tree->Selected() == this;
}

void TTreeNode::SetSelected(bool value) {
    TCustomTreeView* tree = TreeView();
    if (!tree) return;
    // Clearing acts just when this node is the selected one; otherwise it would drop another
    // node's selection.
    if (value) tree->SetSelected(this);
    else if (Selected()) tree->SetSelected(nullptr);
}

int TTreeNode::Index() const {
    const auto& list = siblings();
    return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

int TTreeNode::Level() const {
    int level = 0;
    for (const TTreeNode* p = parent_; p; p = p->parent_) ++level;
    return level;
}

TTreeNode* TTreeNode::getNextSibling() const {
    const auto& list = siblings();
    const auto at = std::find(list.begin(), list.end(), this);
    return at != list.end() && at + 1 != list.end() ? *(at + 1) : nullptr;
}

TTreeNode* TTreeNode::getPrevSibling() const {
    const auto& list = siblings();
    const auto at = std::find(list.begin(), list.end(), this);
    return at != list.end() && at != list.begin() ? *(at - 1) : nullptr;
}

// Steps through the tree with parents before their children. With roots A and E, where A holds B
// and C, and C holds D, the walk is A, B, C, D, E: D has no child and no next sibling, nor has C,
// so the climb reaches A and returns its sibling E. Collapsed nodes are visited too.
TTreeNode* TTreeNode::GetNext() const {
    if (!children_.empty()) return children_.front();
    for (const TTreeNode* node = this; node; node = node->parent_)
        if (TTreeNode* next = node->getNextSibling()) return next;
    return nullptr;
}

// Gives the number that Item() takes, found by walking from the first root, so the cost grows with
// the tree. The result is -1 if the walk does not meet the node.
int TTreeNode::AbsoluteIndex() const {
    int index = 0;
    for (TTreeNode* node = owner_->GetFirstNode(); node; node = node->GetNext(), ++index)
        if (node == this) return index;
    return -1;
}

void TTreeNode::Expand(bool recurse) {
    SetExpanded(true);
    if (recurse)
        for (TTreeNode* child : children_) child->Expand(true);
}

void TTreeNode::Collapse(bool recurse) {
    SetExpanded(false);
    if (recurse)
        for (TTreeNode* child : children_) child->Collapse(true);
}

TRect TTreeNode::DisplayRect(bool textOnly) const {
    HWND window = nullptr;
    RECT r = Rect(0, 0, 0, 0);
    if (!windowOf(this, window)) return r;
    // TVM_GETITEMRECT takes the item in the rectangle's first bytes.
    std::memcpy(static_cast<void*>(&r), &itemId_, sizeof itemId_);
    // The call fails for an item hidden under a collapsed parent. The rectangle may then still
    // hold the handle bytes, so an empty one is returned in its place.
    if (!SendMessage(window, TVM_GETITEMRECT, textOnly ? TRUE : FALSE, reinterpret_cast<LPARAM>(&r))) return Rect(0, 0, 0, 0);
    return r;
}

void TTreeNode::MakeVisible() {
    HWND window = nullptr;
    if (windowOf(this, window)) SendMessage(window, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(itemId_));
}

// Asks whether the ancestors are open, not whether the row is scrolled into view; a root is
// visible by this rule.
bool TTreeNode::IsVisible() const {
    for (const TTreeNode* p = parent_; p; p = p->parent_)
        if (!p->Expanded()) return false;
    return true;
}

void TTreeNode::DeleteChildren() {
    while (!children_.empty()) children_.back()->Delete();
}

// Children go first, so OnDeletion is raised for the deepest nodes before their parents. The event
// comes while the node is still linked and keeps its native item; after it go the item, the entry
// in the sibling list and at last the object.
void TTreeNode::Delete() {
    // An OnDeletion handler that calls Delete() on the same node returns here instead of freeing
    // it twice.
    if (deleting_) return;
    deleting_ = true;
    DeleteChildren();
    TCustomTreeView* tree = TreeView();
    if (tree && tree->OnDeletion) tree->OnDeletion(tree, this);
    // Otherwise the cached selection would point at freed memory, and without a window Selected()
    // returns that cache.
    if (tree && tree->selected_ == this) tree->selected_ = nullptr;
    HWND window = nullptr;
    // The native item carries this pointer in its lParam and notifications read it from there, so
    // the item is removed while the object still exists.
    if (windowOf(this, window)) SendMessage(window, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(itemId_));
    // Must run before parent_ is cleared, as siblings() chooses the list by it.
    auto& list = siblings();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // Kept in a local because members are gone after the delete; the parent is then sent again to
    // bring its child flag up to date.
    TTreeNode* parent = parent_;
    parent_ = nullptr;
    delete this;
    if (parent) pushFields(parent);
}

// ---- TTreeNodes -------------------------------------------------------------------------------

TTreeNodes::TTreeNodes(TCustomTreeView* owner) : owner_(owner) {}

TTreeNodes::~TTreeNodes() {
    for (TTreeNode* node : roots_) {
        node->owner_ = nullptr;
        delete node;
    }
}

// The Add and Insert variants all end here. The node is linked into its list before pushNode runs,
// because pushNode looks up the previous sibling to place the item. Without a window the node is
// just data until CreateWnd pushes it.
TTreeNode* TTreeNodes::insertNode(TTreeNode* parent, std::size_t at, const String& text, void* data) {
    auto* node = new TTreeNode(this);
    node->parent_ = parent;
    node->text_ = text;
    node->data_ = data;
    auto& list = parent ? parent->children_ : roots_;
    at = std::min(at, list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), node);
    if (owner_->HandleAllocated()) {
        owner_->pushNode(node);
        if (parent) pushFields(parent);
    }
    return node;
}

TTreeNode* TTreeNodes::Add(TTreeNode* sibling, const String& text) { return AddObject(sibling, text, nullptr); }

// The sibling picks the level, not the place: the node is appended after the last one of that
// level. Null means the root level.
TTreeNode* TTreeNodes::AddObject(TTreeNode* sibling, const String& text, void* data) {
    TTreeNode* parent = sibling ? sibling->parent_ : nullptr;
    return insertNode(parent, parent ? parent->children_.size() : roots_.size(), text, data);
}

TTreeNode* TTreeNodes::AddFirst(TTreeNode* sibling, const String& text) {
    return insertNode(sibling ? sibling->parent_ : nullptr, 0, text, nullptr);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, const String& text) { return AddChildObject(parent, text, nullptr); }

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* parent, const String& text, void* data) {
    return insertNode(parent, parent ? parent->children_.size() : roots_.size(), text, data);
}

TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* parent, const String& text) { return insertNode(parent, 0, text, nullptr); }

// Takes the sibling's index and moves the sibling back by one: before a sibling at 2, the new node
// gets 2 and the sibling 3. A null sibling appends a root.
TTreeNode* TTreeNodes::Insert(TTreeNode* sibling, const String& text) {
    if (!sibling) return Add(nullptr, text);
    return insertNode(sibling->parent_, static_cast<std::size_t>(sibling->Index()), text, nullptr);
}

void TTreeNodes::Delete(TTreeNode* node) {
    if (node) node->Delete();
}

void TTreeNodes::Clear() {
    while (!roots_.empty()) roots_.back()->Delete();
}

int TTreeNodes::Count() const {
    int count = 0;
    for (TTreeNode* node = GetFirstNode(); node; node = node->GetNext()) ++count;
    return count;
}

// Counts in GetNext order: with roots A and C, and A holding B, index 2 gives C. An index past the
// end runs out to null, and a negative one skips the loop and is caught by the return.
TTreeNode* TTreeNodes::Item(int index) const {
    TTreeNode* node = GetFirstNode();
    for (int i = 0; node && i < index; ++i) node = node->GetNext();
    return index >= 0 ? node : nullptr;
}

// ---- TCustomTreeView --------------------------------------------------------------------------

TCustomTreeView::TCustomTreeView(TComponent* owner) : TWinControl(owner), nodes_(this) {
    setBoundsFields(0, 0, 121, 97);
    color_ = clWindow;
    tabStop_ = true;
    controlStyle_ = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks};
    canvas_.SetControl(this);
    // Hands the current image list handle to the window, or 0 for no list. The lambda captures
    // this, so the destructor has to unregister the link.
    imageLink_.OnChange = [this](TObject*) {
        if (HandleAllocated()) SendMessage(handle_, TVM_SETIMAGELIST, 0, images_ ? reinterpret_cast<LPARAM>(images_->Handle()) : 0);
    };
}

TCustomTreeView::~TCustomTreeView() {
    canvas_.SetControl(nullptr);
    if (images_) images_->UnRegisterChanges(&imageLink_);
}

void TCustomTreeView::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    CreateSubClass(params, WC_TREEVIEW);
    if (showLines_) params.Style |= TVS_HASLINES;
    if (showButtons_) params.Style |= TVS_HASBUTTONS;
    if (showRoot_) params.Style |= TVS_LINESATROOT;
    // The sense is reversed: the native style keeps the selection visible when the tree loses
    // focus.
    if (!hideSelection_) params.Style |= TVS_SHOWSELALWAYS;
    if (ctl3D_) params.ExStyle |= WS_EX_CLIENTEDGE;
    else params.Style |= WS_BORDER;
}

// The selection comes last, as selected_ has no itemId_ until the nodes have been pushed. pushNode
// recurses, so passing the roots covers the tree.
void TCustomTreeView::CreateWnd() {
    TWinControl::CreateWnd();
    SendMessage(handle_, TVM_SETINDENT, static_cast<WPARAM>(indent_), 0);
    if (images_) SendMessage(handle_, TVM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_->Handle()));
    pushColors();
    for (TTreeNode* node : nodes_.roots_) pushNode(node);
    if (selected_) SendMessage(handle_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(selected_->itemId_));
}

// The native items go with the window; the nodes keep what they need to come back.
void TCustomTreeView::DestroyWnd() {
    if (HandleAllocated()) {
        // Selected() matches the native handle against itemId_, so it has to run before the loop
        // below clears those.
        selected_ = Selected();
        for (TTreeNode* node = nodes_.GetFirstNode(); node; node = node->GetNext()) {
            // Expanded() needs itemId_ to query the window; with the handle cleared first it would
            // return the old cached value.
            node->expanded_ = node->Expanded();
            node->itemId_ = nullptr;
        }
    }
    TWinControl::DestroyWnd();
}

// A node (and its children) into the window, after its previous sibling.
void TCustomTreeView::pushNode(TTreeNode* node) {
    TVINSERTSTRUCT insertion;
    insertion.hParent = node->parent_ ? node->parent_->itemId_ : TVI_ROOT;
    TTreeNode* previous = node->getPrevSibling();
    // TVI_FIRST keeps a node inserted at index 0 at the top, where TVI_LAST would put it below its
    // siblings.
    insertion.hInsertAfter = previous && previous->itemId_ ? previous->itemId_ : TVI_FIRST;
    insertion.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
    insertion.item.pszText = const_cast<char*>(node->text_.c_str());
    insertion.item.iImage = node->imageIndex_;
    insertion.item.iSelectedImage = node->selectedIndex_;
    // Dispatch and customDrawNotify turn this back into the node, which spares them the search in
    // nodeOf.
    insertion.item.lParam = reinterpret_cast<LPARAM>(node);
    insertion.item.cChildren = node->HasChildren() ? 1 : 0;
    // Stored before the children are pushed, because they use it as hParent.
    node->itemId_ = reinterpret_cast<HTREEITEM>(SendMessage(handle_, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insertion)));
    for (TTreeNode* child : node->children_) pushNode(child);
    // Expanding waits until the children are in, as the native tree does not expand an item that
    // has none.
    if (node->expanded_) SendMessage(handle_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(node->itemId_));
}

void TCustomTreeView::pushColors() {
    if (!HandleAllocated()) return;
    SendMessage(handle_, TVM_SETBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(color_)));
    SendMessage(handle_, TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Font()->Color())));
}

TTreeNode* TCustomTreeView::nodeOf(HTREEITEM item) const {
    for (TTreeNode* node = nodes_.GetFirstNode(); node; node = node->GetNext())
        if (node->itemId_ == item) return node;
    return nullptr;
}

// The window decides while it exists; selected_ serves when there is none and is refreshed by
// DestroyWnd.
TTreeNode* TCustomTreeView::Selected() {
    if (!HandleAllocated()) return selected_;
    return nodeOf(reinterpret_cast<HTREEITEM>(SendMessage(handle_, TVM_GETNEXTITEM, TVGN_CARET, 0)));
}

void TCustomTreeView::SetSelected(TTreeNode* node) {
    selected_ = node;
    if (HandleAllocated()) SendMessage(handle_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(node ? node->itemId_ : nullptr));
}

void TCustomTreeView::SetImages(TCustomImageList* value) {
    if (vcl_internal::switchImageList(this, imageLink_, images_, value)) imageLink_.Change();
}

void TCustomTreeView::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    if (operation == opRemove && component == images_) {
        // The list is going away: the pointer is dropped so that CreateWnd and the destructor do
        // not use it, and its handle is detached from the window.
        images_ = nullptr;
        if (HandleAllocated()) SendMessage(handle_, TVM_SETIMAGELIST, 0, 0);
    }
}

// CreateParams turns these flags into window styles, so a real change rebuilds the window, while
// an equal value avoids that cost. The decltype gives the parameter the type of its field.
#define QUAYMOR_STYLE_SETTER(Name, field)                     \
    void TCustomTreeView::Set##Name(decltype(field) value) { \
        if (value == field) return;                           \
        field = value;                                        \
        RecreateWnd();                                        \
    }
QUAYMOR_STYLE_SETTER(ShowLines, showLines_)
QUAYMOR_STYLE_SETTER(ShowButtons, showButtons_)
QUAYMOR_STYLE_SETTER(ShowRoot, showRoot_)
QUAYMOR_STYLE_SETTER(HideSelection, hideSelection_)
#undef QUAYMOR_STYLE_SETTER

int TCustomTreeView::Indent() {
    // Read back because the tree raises an indent that is below its own minimum.
    if (HandleAllocated()) indent_ = static_cast<int>(SendMessage(handle_, TVM_GETINDENT, 0, 0));
    return indent_;
}

void TCustomTreeView::SetIndent(int value) {
    indent_ = value;
    if (HandleAllocated()) SendMessage(handle_, TVM_SETINDENT, static_cast<WPARAM>(value), 0);
}

TTreeNode* TCustomTreeView::TopItem() {
    return nodeOf(reinterpret_cast<HTREEITEM>(SendMessage(Handle(), TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0)));
}

TTreeNode* TCustomTreeView::GetNodeAt(int x, int y) {
    TVHITTESTINFO info;
    info.pt = Point(x, y);
    SendMessage(Handle(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
    // Over empty space no item flag is set and the result is null. The indent and the area right
    // of the label count as part of the row.
    return (info.flags & (TVHT_ONITEM | TVHT_ONITEMBUTTON | TVHT_ONITEMINDENT | TVHT_ONITEMRIGHT)) ? nodeOf(info.hItem) : nullptr;
}

void TCustomTreeView::FullExpand() {
    for (TTreeNode* node : nodes_.roots_) node->Expand(true);
}

void TCustomTreeView::FullCollapse() {
    for (TTreeNode* node : nodes_.roots_) node->Collapse(true);
}

void TCustomTreeView::customDrawNotify(TMessage& message) {
    auto* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(message.LParam);
    NMCUSTOMDRAW& stage = draw->nmcd;
    message.Result = CDRF_DODEFAULT;
    vcl_internal::CanvasOnDC scope(canvas_, stage.hdc, Font(), color_);
    const TColor font = canvas_.Font()->Color(), brush = canvas_.Brush()->Color();
    bool defaultDraw = true;
    switch (stage.dwDrawStage) {
    case CDDS_PREPAINT:
        if (OnCustomDraw) OnCustomDraw(this, stage.rc, defaultDraw);
        if (!defaultDraw) message.Result |= CDRF_SKIPDEFAULT;
        // The item stage below is not sent unless it is requested here, at the start of painting.
        if (OnCustomDrawItem) message.Result |= CDRF_NOTIFYITEMDRAW;
        break;
    case CDDS_ITEMPREPAINT: {
        auto* node = reinterpret_cast<TTreeNode*>(stage.lItemlParam);
        if (node && OnCustomDrawItem) OnCustomDrawItem(this, node, TCustomDrawState::fromBits(stage.uItemState), defaultDraw);
        if (!defaultDraw) {
            message.Result |= CDRF_SKIPDEFAULT;
        } else if (canvas_.Font()->Color() != font || canvas_.Brush()->Color() != brush) {
            // The native tree still draws the text itself, so colours the handler set on the
            // canvas reach it through the notification structure.
            draw->clrText = ColorToRGB(canvas_.Font()->Color());
            draw->clrTextBk = ColorToRGB(canvas_.Brush()->Color());
            message.Result |= CDRF_NEWFONT;
        }
        break;
    }
    default: break;
    }
}

void TCustomTreeView::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case CN_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
        // Both pointers view the same memory, as NMTREEVIEW begins with an NMHDR. The larger view
        // may be read just for the TVN_ codes that carry it.
        const auto* tree = reinterpret_cast<const NMTREEVIEW*>(message.LParam);
        message.Result = 0;
        switch (header->code) {
        case NM_CUSTOMDRAW: customDrawNotify(message); return;
        case TVN_ITEMEXPANDING: {
            TTreeNode* node = reinterpret_cast<TTreeNode*>(tree->itemNew.lParam);
            bool allow = true;
            if (node && tree->action == TVE_EXPAND && OnExpanding) OnExpanding(this, node, allow);
            if (node && tree->action == TVE_COLLAPSE && OnCollapsing) OnCollapsing(this, node, allow);
            message.Result = allow ? FALSE : TRUE;
            return;
        }
        case TVN_ITEMEXPANDED: {
            TTreeNode* node = reinterpret_cast<TTreeNode*>(tree->itemNew.lParam);
            if (!node) return;
            node->expanded_ = tree->action == TVE_EXPAND;
            if (tree->action == TVE_EXPAND && OnExpanded) OnExpanded(this, node);
            if (tree->action == TVE_COLLAPSE && OnCollapsed) OnCollapsed(this, node);
            return;
        }
        case TVN_SELCHANGING: {
            bool allow = true;
            if (OnChanging) OnChanging(this, reinterpret_cast<TTreeNode*>(tree->itemNew.lParam), allow);
            message.Result = allow ? FALSE : TRUE;
            return;
        }
        case TVN_SELCHANGED:
            // Updated before OnChange, so that the cache already holds the new node when the
            // handler runs.
            selected_ = reinterpret_cast<TTreeNode*>(tree->itemNew.lParam);
            if (OnChange) OnChange(this, selected_);
            return;
        default: break;
        }
        TWinControl::Dispatch(message);
        return;
    }
    case CM_COLORCHANGED:
    case CM_FONTCHANGED:
        TWinControl::Dispatch(message);
        pushColors();
        return;
    default: TWinControl::Dispatch(message); return;
    }
}
