// The class library's list view over the native "SysListView32".

#include <algorithm>

#include "platform/controls/ComCtl.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ComCtrlsSupport.h"

// ---- Columns ----------------------------------------------------------------------------------

TListColumn::TListColumn(TCollection* collection) : TCollectionItem(collection) {}

// Setting the same caption again returns early, because Changed leads to TListColumns::Update,
// which deletes and reinserts every native column.
void TListColumn::SetCaption(const String& value) {
    if (value == caption_) return;
    caption_ = value;
    Changed(false);
}

// While the window exists the native control is asked, since the user can drag a header divider
// without this class being told. The answer is also kept in width_, so the last width read can
// still be returned once there is no handle.
int TListColumn::Width() {
    auto* columns = static_cast<TListColumns*>(Collection());
    TCustomListView* list = columns ? columns->Owner() : nullptr;
    if (list && list->HandleAllocated())
        width_ = static_cast<int>(SendMessage(list->Handle(), LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(Index()), 0));
    return width_;
}

void TListColumn::SetWidth(int value) {
    if (value == width_) return;
    width_ = value;
    Changed(false);
}

void TListColumn::SetAlignment(TAlignment value) {
    if (value == alignment_) return;
    alignment_ = value;
    Changed(false);
}

void TListColumn::SetImageIndex(int value) {
    if (value == imageIndex_) return;
    imageIndex_ = value;
    Changed(false);
}

TListColumns::TListColumns(TCustomListView* owner) : TCollection(ItemClass<TListColumn>()), owner_(owner) {}

// Whichever column changed, the whole native set is rebuilt, so `item` matters only to the base
// class. owner_ is used without a check and must not be null.
void TListColumns::Update(TCollectionItem* item) {
    TCollection::Update(item);
    owner_->columnsChanged();
}

TPersistent* TListColumns::GetOwner() { return owner_; }

// ---- Items ------------------------------------------------------------------------------------

TListItem::TListItem(TListItems* owner) : owner_(owner), subItems_(new TStringList()) {
    // A sub-item edit resends the whole row. Index() is -1 while the item is not in its owner's
    // vector, as during construction, and then there is no row to update.
    subItems_->OnChange = [this](TObject*) {
        if (TCustomListView* list = ListView(); list && list->HandleAllocated() && Index() >= 0) list->pushItem(this, false);
    };
}

TListItem::~TListItem() {
    // The handler captures `this`, so it is cut off before the string list goes; a change reported
    // during deletion then cannot call into a half-destroyed item.
    subItems_->OnChange = nullptr;
    delete subItems_;
}

// Null once the item has been detached: TListItems clears owner_ just before deleting an item.
TCustomListView* TListItem::ListView() const { return owner_ ? owner_->owner_ : nullptr; }

// A linear search on each call, so positions need no upkeep when items are inserted or deleted.
// The result is -1 for an item that is detached or not yet inserted.
int TListItem::Index() const { return owner_ ? owner_->IndexOf(this) : -1; }

// The new text is stored first, then sent to the native row, and only then reported, so an
// OnChange handler finds the item and the window in agreement. The event fires even when there is
// no window yet.
void TListItem::SetCaption(const String& value) {
    if (value == caption_) return;
    caption_ = value;
    TCustomListView* list = ListView();
    if (list && list->HandleAllocated()) list->pushItem(this, false);
    if (list && list->OnChange) list->OnChange(list, this, ctText);
}

void TListItem::SetImageIndex(int value) {
    if (value == imageIndex_) return;
    imageIndex_ = value;
    TCustomListView* list = ListView();
    if (list && list->HandleAllocated()) list->pushItem(this, false);
    if (list && list->OnChange) list->OnChange(list, this, ctImage);
}

// Selection and focus live in the native control while it exists, and state_ is left untouched
// then. Without a window the bits collect in state_ until pushItem hands them over at insertion.
// With LVIS_FOCUSED (1) already stored, selecting adds LVIS_SELECTED (2) to give 3, and
// deselecting gives 3 & ~2 = 1 again.
void TListItem::setState(UINT state, UINT mask, bool on) {
    TCustomListView* list = ListView();
    if (list && list->HandleAllocated()) {
        LVITEM item;
        // The mask limits the change to these bits, so selecting an item does not disturb its
        // focus and the reverse.
        item.stateMask = mask;
        item.state = on ? state : 0;
        SendMessage(list->Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(Index()), reinterpret_cast<LPARAM>(&item));
        return;
    }
    state_ = on ? (state_ | state) : (state_ & ~state);
}

// The control is asked first because the user's clicks change the selection there without touching
// state_.
bool TListItem::Selected() const {
    TCustomListView* list = ListView();
    if (list && list->HandleAllocated())
        return SendMessage(list->Handle(), LVM_GETITEMSTATE, static_cast<WPARAM>(Index()), LVIS_SELECTED) != 0;
    return (state_ & LVIS_SELECTED) != 0;
}

void TListItem::SetSelected(bool value) { setState(LVIS_SELECTED, LVIS_SELECTED, value); }

bool TListItem::Focused() const {
    TCustomListView* list = ListView();
    if (list && list->HandleAllocated())
        return SendMessage(list->Handle(), LVM_GETITEMSTATE, static_cast<WPARAM>(Index()), LVIS_FOCUSED) != 0;
    return (state_ & LVIS_FOCUSED) != 0;
}

void TListItem::SetFocused(bool value) { setState(LVIS_FOCUSED, LVIS_FOCUSED, value); }

// Returns an empty rectangle for an item without a list. Unlike the state getters it asks for
// Handle() without testing HandleAllocated.
TRect TListItem::DisplayRect(TDisplayCode code) const {
    TCustomListView* list = ListView();
    RECT r = Rect(0, 0, 0, 0);
    if (!list) return r;
    // Indexed by TDisplayCode, so the order must follow that enumeration.
    static const int parts[] = {LVIR_BOUNDS, LVIR_ICON, LVIR_LABEL, LVIR_SELECTBOUNDS};
    // LVM_GETITEMRECT reads the wanted part from the left field on entry and overwrites the whole
    // rectangle with the answer.
    r.Left = parts[code];
    SendMessage(list->Handle(), LVM_GETITEMRECT, static_cast<WPARAM>(Index()), reinterpret_cast<LPARAM>(&r));
    return r;
}

void TListItem::MakeVisible(bool partialOK) {
    if (TCustomListView* list = ListView())
        SendMessage(list->Handle(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(Index()), partialOK ? TRUE : FALSE);
}

// The owner destroys this object during the call, so neither this method nor its caller may use
// the item afterwards.
void TListItem::Delete() {
    if (owner_) owner_->Delete(Index());
}

TListItems::TListItems(TCustomListView* owner) : owner_(owner) {}

// Each item loses its owner before it is deleted, so nothing in its destruction can reach the list
// view, which is itself going away. No row is deleted and OnDeletion does not fire on this path.
TListItems::~TListItems() {
    for (TListItem* item : items_) {
        item->owner_ = nullptr;
        delete item;
    }
}

int TListItems::IndexOf(const TListItem* item) const {
    const auto at = std::find(items_.begin(), items_.end(), item);
    return at == items_.end() ? -1 : static_cast<int>(at - items_.begin());
}

TListItem* TListItems::Add() { return Insert(Count()); }

// The list owns the new item. It starts empty, and later setters update its row one property at a
// time.
TListItem* TListItems::Insert(int index) {
    // Out-of-range positions are moved to the nearest end: with three items, 10 becomes 3 and -2
    // becomes 0.
    index = std::clamp(index, 0, Count());
    auto* item = new TListItem(this);
    // The vector entry has to exist before pushItem runs, because pushItem takes the row number
    // from Index().
    items_.insert(items_.begin() + index, item);
    if (owner_->HandleAllocated()) owner_->pushItem(item, true);
    return item;
}

// OnDeletion runs first, while the item still has its index, its texts and its row. The native row
// and the vector entry then go at the same index, which keeps later rows matched to their items.
void TListItems::Delete(int index) {
    TListItem* item = Item(index);
    if (owner_->OnDeletion) owner_->OnDeletion(owner_, item);
    if (owner_->HandleAllocated()) SendMessage(owner_->Handle(), LVM_DELETEITEM, static_cast<WPARAM>(index), 0);
    items_.erase(items_.begin() + index);
    item->owner_ = nullptr;
    delete item;
}

// Deletes from the end, so no remaining item has to shift. Each one passes through Delete, so
// OnDeletion fires for each of them.
void TListItems::Clear() {
    BeginUpdate();
    while (!items_.empty()) Delete(Count() - 1);
    EndUpdate();
}

void TListItems::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored, so the count does not go negative.
    if (updateCount_ > 0) --updateCount_;
}

// ---- TCustomListView --------------------------------------------------------------------------

TCustomListView::TCustomListView(TComponent* owner) : TWinControl(owner), columns_(this), items_(this) {
    setBoundsFields(0, 0, 250, 150);
    color_ = clWindow;
    tabStop_ = true;
    controlStyle_ = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks};
    canvas_.SetControl(this);
}

// The canvas lets go of the control before the members and base classes are torn down.
TCustomListView::~TCustomListView() { canvas_.SetControl(nullptr); }

void TCustomListView::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    CreateSubClass(params, WC_LISTVIEW);
    // Indexed by viewStyle_; the order must follow TViewStyle. SetViewStyle has a second table
    // because LVM_SETVIEW uses different constants.
    static const DWORD views[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
    // LVS_SHAREIMAGELISTS stops the control from destroying the image lists along with itself.
    // They belong to the image list components, and CreateWnd sends the same lists again to the
    // next window.
    params.Style |= views[viewStyle_] | LVS_SHAREIMAGELISTS | WS_CLIPCHILDREN;
    if (!multiSelect_) params.Style |= LVS_SINGLESEL;
    if (!hideSelection_) params.Style |= LVS_SHOWSELALWAYS;
    if (!showColumnHeaders_) params.Style |= LVS_NOCOLUMNHEADER;
    if (ctl3D_) params.ExStyle |= WS_EX_CLIENTEDGE;
    else params.Style |= WS_BORDER;
}

// Runs for each new window and refills it from the fields. Columns go in before items, because
// pushItem also sets the texts of the columns after the first.
void TCustomListView::CreateWnd() {
    TWinControl::CreateWnd();
    // The first argument is the mask of styles to change and the second their new values, so other
    // extended styles stay as they are.
    if (rowSelect_) SendMessage(handle_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    if (smallImages_) SendMessage(handle_, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(smallImages_->Handle()));
    if (largeImages_) SendMessage(handle_, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(largeImages_->Handle()));
    pushColors();
    pushColumns();
    pushItems();
}

// The text background gets the same colour as the view, otherwise labels would stand on boxes of
// another colour. ColorToRGB is applied because the fields may hold system colours such as
// clWindow.
void TCustomListView::pushColors() {
    if (!HandleAllocated()) return;
    SendMessage(handle_, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(color_)));
    SendMessage(handle_, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(color_)));
    SendMessage(handle_, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Font()->Color())));
}

void TCustomListView::pushColumns() {
    if (!HandleAllocated()) return;
    // Column 0 is deleted until the control answers FALSE, which it does when no column is left.
    while (SendMessage(handle_, LVM_DELETECOLUMN, 0, 0)) {}
    for (int i = 0; i < columns_.Count(); ++i) {
        TListColumn* column = columns_[i];
        LVCOLUMN native;
        native.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        native.pszText = const_cast<char*>(column->caption_.c_str());
        native.cx = column->width_;
        native.fmt = column->alignment_ == taRightJustify ? LVCFMT_RIGHT : column->alignment_ == taCenter ? LVCFMT_CENTER : LVCFMT_LEFT;
        // The image field is passed only for a real index; a negative imageIndex_ means the header
        // shows no picture.
        if (column->imageIndex_ >= 0) {
            native.mask |= LVCF_IMAGE;
            native.iImage = column->imageIndex_;
        }
        SendMessage(handle_, LVM_INSERTCOLUMN, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&native));
    }
}

// May be called before the window exists: pushColumns tests for the handle itself, and only
// Invalidate needs the test here.
void TCustomListView::columnsChanged() {
    pushColumns();
    if (HandleAllocated()) Invalidate();
}

// Writes one item to its native row, as a new row or over the existing one. The callers check that
// the window exists, and the item must already be in items_ so that Index() gives a real row.
void TCustomListView::pushItem(TListItem* item, bool insert) {
    const int index = item->Index();
    LVITEM native;
    native.mask = LVIF_TEXT | LVIF_IMAGE;
    native.iItem = index;
    native.pszText = const_cast<char*>(item->caption_.c_str());
    native.iImage = item->imageIndex_;
    if (insert) {
        // State is sent only with a new row. state_ is not kept up to date while the window
        // exists, so sending it on an update would overwrite the user's current selection.
        native.mask |= LVIF_PARAM | LVIF_STATE;
        native.lParam = reinterpret_cast<LPARAM>(item);
        native.state = item->state_;
        native.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessage(handle_, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&native));
    } else {
        SendMessage(handle_, LVM_SETITEM, 0, reinterpret_cast<LPARAM>(&native));
    }
    for (int i = 0; i < item->subItems_->Count(); ++i) {
        // The local string keeps the characters alive until SendMessage has returned.
        const String text = item->subItems_->Strings(i);
        LVITEM sub;
        // Sub-item 0 of the native row is the caption, so the first string goes to column 1, the
        // second to column 2.
        sub.iSubItem = i + 1;
        sub.pszText = const_cast<char*>(text.c_str());
        SendMessage(handle_, LVM_SETITEMTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&sub));
    }
}

// Rows are inserted in vector order, which makes a native row number equal to the index in items_.
// TopItem, GetItemAt, the drawing code and Dispatch all rely on that.
void TCustomListView::pushItems() {
    if (!HandleAllocated()) return;
    SendMessage(handle_, LVM_DELETEALLITEMS, 0, 0);
    for (TListItem* item : items_.items_) pushItem(item, true);
}

// The view changes in place, without a new window. CreateParams reads the same field, so a window
// made later starts in this view.
void TCustomListView::SetViewStyle(TViewStyle value) {
    if (value == viewStyle_) return;
    viewStyle_ = value;
    static const WPARAM views[] = {LV_VIEW_ICON, LV_VIEW_SMALLICON, LV_VIEW_LIST, LV_VIEW_DETAILS};
    if (HandleAllocated()) SendMessage(handle_, LVM_SETVIEW, views[value], 0);
}

// Shared by both image lists; `slot` refers to the field itself. Free notification moves from the
// old list to the new one, so that Notification can clear the field when the list is destroyed. A
// null value takes the list away from the control.
void TCustomListView::setImageList(TCustomImageList*& slot, TCustomImageList* value, WPARAM which) {
    if (value == slot) return;
    if (slot) slot->RemoveFreeNotification(this);
    slot = value;
    if (slot) slot->FreeNotification(this);
    if (HandleAllocated()) SendMessage(handle_, LVM_SETIMAGELIST, which, slot ? reinterpret_cast<LPARAM>(slot->Handle()) : 0);
}

void TCustomListView::SetSmallImages(TCustomImageList* value) { setImageList(smallImages_, value, LVSIL_SMALL); }
void TCustomListView::SetLargeImages(TCustomImageList* value) { setImageList(largeImages_, value, LVSIL_NORMAL); }

void TCustomListView::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    if (operation != opRemove) return;
    // Two separate tests, because one image list may serve as both the small and the large one.
    if (component == smallImages_) setImageList(smallImages_, nullptr, LVSIL_SMALL);
    if (component == largeImages_) setImageList(largeImages_, nullptr, LVSIL_NORMAL);
}

// CreateParams turns these fields into window styles, so a change stores the field and recreates
// the window. The equality test spares that cost when nothing changes.
#define QUAYMOR_STYLE_SETTER(Name, field)                     \
    void TCustomListView::Set##Name(decltype(field) value) { \
        if (value == field) return;                           \
        field = value;                                        \
        RecreateWnd();                                        \
    }
QUAYMOR_STYLE_SETTER(MultiSelect, multiSelect_)
QUAYMOR_STYLE_SETTER(ShowColumnHeaders, showColumnHeaders_)
QUAYMOR_STYLE_SETTER(HideSelection, hideSelection_)
#undef QUAYMOR_STYLE_SETTER

void TCustomListView::SetRowSelect(bool value) {
    if (value == rowSelect_) return;
    rowSelect_ = value;
    if (HandleAllocated()) SendMessage(handle_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, value ? LVS_EX_FULLROWSELECT : 0);
}

// With multiple selection this is the selected item with the lowest index.
TListItem* TCustomListView::Selected() {
    for (TListItem* item : items_.items_)
        if (item->Selected()) return item;
    return nullptr;
}

// The other items are deselected first, and the wanted one is left alone if it is already
// selected, so it sends no needless change events. Null just clears the selection.
void TCustomListView::SetSelected(TListItem* selected) {
    for (TListItem* item : items_.items_)
        if (item != selected && item->Selected()) item->SetSelected(false);
    if (selected) {
        selected->SetSelected(true);
        selected->SetFocused(true);
    }
}

int TCustomListView::ItemIndex() {
    TListItem* item = Selected();
    return item ? item->Index() : -1;
}

// An index outside the list, such as -1, clears the selection.
void TCustomListView::SetItemIndex(int value) { SetSelected(value >= 0 && value < items_.Count() ? items_[value] : nullptr); }

int TCustomListView::SelCount() {
    if (HandleAllocated()) return static_cast<int>(SendMessage(handle_, LVM_GETSELECTEDCOUNT, 0, 0));
    return static_cast<int>(std::count_if(items_.items_.begin(), items_.items_.end(), [](TListItem* i) { return i->Selected(); }));
}

TListItem* TCustomListView::TopItem() {
    const int index = static_cast<int>(SendMessage(Handle(), LVM_GETTOPINDEX, 0, 0));
    return index >= 0 && index < items_.Count() ? items_[index] : nullptr;
}

int TCustomListView::VisibleRowCount() { return static_cast<int>(SendMessage(Handle(), LVM_GETCOUNTPERPAGE, 0, 0)); }

void TCustomListView::Scroll(int dx, int dy) { SendMessage(Handle(), LVM_SCROLL, static_cast<WPARAM>(dx), dy); }

// The hit test answers -1 where there is no item, which becomes null here.
TListItem* TCustomListView::GetItemAt(int x, int y) {
    LVHITTESTINFO info;
    info.pt = Point(x, y);
    const int index = static_cast<int>(SendMessage(Handle(), LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
    return index >= 0 && index < items_.Count() ? items_[index] : nullptr;
}

// NM_CUSTOMDRAW: the events draw on Canvas; the colours they leave on it are the item's.
void TCustomListView::customDrawNotify(TMessage& message) {
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(message.LParam);
    NMCUSTOMDRAW& stage = draw->nmcd;
    message.Result = CDRF_DODEFAULT;
    vcl_internal::CanvasOnDC scope(canvas_, stage.hdc, Font(), color_);
    // Taken before any handler runs, these are the values that show afterwards whether the handler
    // changed a colour.
    const TColor font = canvas_.Font()->Color(), brush = canvas_.Brush()->Color();
    // Untouched colours are not copied, so the control keeps its own, such as those of a selected
    // row. CDRF_NEWFONT tells it that the colours in the structure are to be used.
    auto takeColors = [&] {
        if (canvas_.Font()->Color() == font && canvas_.Brush()->Color() == brush) return;
        draw->clrText = ColorToRGB(canvas_.Font()->Color());
        draw->clrTextBk = ColorToRGB(canvas_.Brush()->Color());
        message.Result |= CDRF_NEWFONT;
    };
    bool defaultDraw = true;
    // Before the item stages dwItemSpec need not name a row; the bounds test turns such values
    // into null.
    TListItem* item = stage.dwItemSpec < static_cast<DWORD_PTR>(items_.Count()) ? items_[static_cast<int>(stage.dwItemSpec)] : nullptr;
    const TCustomDrawState state = TCustomDrawState::fromBits(stage.uItemState);
    switch (stage.dwDrawStage) {
    case CDDS_PREPAINT:
        if (OnCustomDraw) OnCustomDraw(this, stage.rc, defaultDraw);
        if (!defaultDraw) message.Result |= CDRF_SKIPDEFAULT;
        // The control reports sub-items only when asked during the item stage, so the item stage
        // is requested even if only OnCustomDrawSubItem is set.
        if (OnCustomDrawItem || OnCustomDrawSubItem) message.Result |= CDRF_NOTIFYITEMDRAW;
        break;
    case CDDS_ITEMPREPAINT:
        if (item && OnCustomDrawItem) OnCustomDrawItem(this, item, state, defaultDraw);
        if (!defaultDraw) message.Result |= CDRF_SKIPDEFAULT;
        else takeColors();
        if (OnCustomDrawSubItem) message.Result |= CDRF_NOTIFYSUBITEMDRAW;
        break;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
        if (item && OnCustomDrawSubItem) OnCustomDrawSubItem(this, item, draw->iSubItem, state, defaultDraw);
        if (!defaultDraw) message.Result |= CDRF_SKIPDEFAULT;
        else takeColors();
        break;
    default: break;
    }
}

void TCustomListView::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case CN_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
        switch (header->code) {
        case NM_CUSTOMDRAW: customDrawNotify(message); return;
        case LVN_ITEMCHANGED: {
            const auto* change = reinterpret_cast<const NMLISTVIEW*>(message.LParam);
            message.Result = 0;
            // An index of -1 stands for all rows and is skipped. Changes other than state are
            // ignored because the item setters already report text and image changes through
            // OnChange.
            if (change->iItem < 0 || change->iItem >= items_.Count() || !(change->uChanged & LVIF_STATE)) return;
            TListItem* item = items_[change->iItem];
            // The exclusive-or finds a selection bit that flipped. From 0 to 3 (focused and
            // selected) bit 2 differs, so the event reports true; from 0 to 1 only the focus
            // moved, and only OnChange fires.
            if ((change->uNewState ^ change->uOldState) & LVIS_SELECTED)
                if (OnSelectItem) OnSelectItem(this, item, (change->uNewState & LVIS_SELECTED) != 0);
            if (OnChange) OnChange(this, item, ctState);
            return;
        }
        case LVN_COLUMNCLICK: {
            const auto* click = reinterpret_cast<const NMLISTVIEW*>(message.LParam);
            if (OnColumnClick && click->iSubItem >= 0 && click->iSubItem < columns_.Count()) OnColumnClick(this, columns_[click->iSubItem]);
            message.Result = 0;
            return;
        }
        default: break;
        }
        TWinControl::Dispatch(message);
        return;
    }
    case CM_COLORCHANGED:
    case CM_FONTCHANGED:
        // The base class handles the change first, then the resulting colours are sent to the
        // native control, which keeps its own copies.
        TWinControl::Dispatch(message);
        pushColors();
        return;
    default: TWinControl::Dispatch(message); return;
    }
}
