// The class library's tab controls and page controls over the native "SysTabControl32".

#include <algorithm>

#include "platform/controls/ComCtl.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ComCtrlsSupport.h"

// ---- TCustomTabControl ------------------------------------------------------------------------

TCustomTabControl::TCustomTabControl(TComponent* owner) : TWinControl(owner), tabs_(new TStringList()) {
    setBoundsFields(0, 0, 289, 193);
    tabStop_ = true;
    controlStyle_ = TControlStyle{csAcceptsControls, csDoubleClicks};
    canvas_.SetControl(this);
    // While UpdateTabs fills the window, updating_ mutes this handler, so a change to the list at
    // that time cannot start a second fill.
    tabs_->OnChange = [this](TObject*) {
        if (updating_) return;
        // The index is kept within the new count: index 3 with the list cut to 2 tabs becomes 1,
        // and an emptied list gives -1. Once a tab exists again, the next line selects the first
        // one.
        if (tabIndex_ >= tabs_->Count()) tabIndex_ = tabs_->Count() - 1;
        if (tabIndex_ < 0 && tabs_->Count() > 0) tabIndex_ = 0;
        UpdateTabs();
    };
    imageLink_.OnChange = [this](TObject* sender) { imagesChanged(sender); };
}

TCustomTabControl::~TCustomTabControl() {
    canvas_.SetControl(nullptr);
    if (images_) images_->UnRegisterChanges(&imageLink_);
    // The handler captures this, so it is taken off before the list goes; a change raised during
    // the delete would otherwise run UpdateTabs on a half-destroyed control.
    tabs_->OnChange = nullptr;
    delete tabs_;
}

void TCustomTabControl::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    CreateSubClass(params, WC_TABCONTROL);
    params.Style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    if (multiLine_) params.Style |= TCS_MULTILINE;
    if (hotTrack_) params.Style |= TCS_HOTTRACK;
    if (ownerDraw_) params.Style |= TCS_OWNERDRAWFIXED;
    if (raggedRight_) params.Style |= TCS_RAGGEDRIGHT;
    if (scrollOpposite_) params.Style |= TCS_SCROLLOPPOSITE;
    if (tabWidth_ > 0) params.Style |= TCS_FIXEDWIDTH;
    switch (style_) {
    case tsTabs: break;
    case tsButtons: params.Style |= TCS_BUTTONS; break;
    case tsFlatButtons: params.Style |= TCS_BUTTONS | TCS_FLATBUTTONS; break;
    }
    switch (tabPosition_) {
    case tpTop: break;
    case tpBottom: params.Style |= TCS_BOTTOM; break;
    case tpLeft: params.Style |= TCS_VERTICAL; break;
    case tpRight: params.Style |= TCS_VERTICAL | TCS_RIGHT; break;
    }
}

void TCustomTabControl::CreateWnd() {
    TWinControl::CreateWnd();
    // A new window starts without images, sizes or tabs, so they are sent again from the fields,
    // after a RecreateWnd as well as the first time.
    if (images_) SendMessage(handle_, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_->Handle()));
    if (tabWidth_ > 0 || tabHeight_ > 0) SendMessage(handle_, TCM_SETITEMSIZE, 0, MAKELPARAM(tabWidth_, tabHeight_));
    UpdateTabs();
}

void TCustomTabControl::UpdateTabs() {
    // Without a window tabs_ and tabIndex_ simply hold the state, and CreateWnd calls this again
    // once there is one.
    if (!HandleAllocated()) return;
    updating_ = true;
    SendMessage(handle_, TCM_DELETEALLITEMS, 0, 0);
    for (int i = 0; i < tabs_->Count(); ++i) {
        const String text = tabs_->Strings(i);
        TCITEM item;
        item.mask = TCIF_TEXT | TCIF_IMAGE;
        item.pszText = const_cast<char*>(text.c_str());
        item.iImage = GetImageIndex(i);
        SendMessage(handle_, TCM_INSERTITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    // Deleting the items lost the native selection, so callers must have set tabIndex_ before they
    // come here. TCM_SETCURSEL sends no TCN_SELCHANGE, so a rebuild raises no change event.
    SendMessage(handle_, TCM_SETCURSEL, static_cast<WPARAM>(tabIndex_), 0);
    updating_ = false;
    TabsChanged();
}

void TCustomTabControl::TabsChanged() {
    if (!HandleAllocated()) return;
    Realign();
    Invalidate();
}

int TCustomTabControl::TabIndex() {
    if (HandleAllocated()) tabIndex_ = static_cast<int>(SendMessage(handle_, TCM_GETCURSEL, 0, 0));
    return tabIndex_;
}

void TCustomTabControl::SetTabIndex(int value) {
    // An index out of range clears the selection and is not clamped: with 3 tabs, 2 is kept and 3
    // becomes -1.
    if (value < -1 || value >= tabs_->Count()) value = -1;
    tabIndex_ = value;
    if (HandleAllocated()) SendMessage(handle_, TCM_SETCURSEL, static_cast<WPARAM>(value), 0);
}

bool TCustomTabControl::CanChange() {
    bool allow = true;
    if (OnChanging) OnChanging(this, allow);
    return allow;
}

void TCustomTabControl::Change() {
    if (OnChange) OnChange(this);
}

void TCustomTabControl::DrawTab(int tabIndex, const TRect& rect, bool active) {
    if (OnDrawTab) OnDrawTab(this, tabIndex, rect, active);
    else canvas_.FillRect(rect);
}

int TCustomTabControl::GetImageIndex(int tabIndex) {
    // Without a handler tab 0 shows image 0, tab 1 image 1 and so on.
    int index = tabIndex;
    if (OnGetImageIndex) OnGetImageIndex(this, tabIndex, index);
    return index;
}

void TCustomTabControl::SetImages(TCustomImageList* value) {
    if (vcl_internal::switchImageList(this, imageLink_, images_, value)) imagesChanged(images_);
}

void TCustomTabControl::imagesChanged(TObject*) {
    if (!HandleAllocated()) return;
    SendMessage(handle_, TCM_SETIMAGELIST, 0, images_ ? reinterpret_cast<LPARAM>(images_->Handle()) : 0);
    TabsChanged();
}

void TCustomTabControl::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    if (operation == opRemove && component == images_) {
        // The field is cleared first because imagesChanged reads it: the null makes it detach the
        // dying list from the window.
        images_ = nullptr;
        imagesChanged(nullptr);
    }
}

// These properties are style bits that CreateParams hands to the new window, so a change takes
// effect through RecreateWnd. CreateWnd then restores tabs, images and sizes from the fields.
#define QUAYMOR_STYLE_SETTER(Name, field)      \
    void TCustomTabControl::Set##Name(decltype(field) value) { \
        if (value == field) return;            \
        field = value;                         \
        RecreateWnd();                         \
    }
QUAYMOR_STYLE_SETTER(HotTrack, hotTrack_)
QUAYMOR_STYLE_SETTER(MultiLine, multiLine_)
QUAYMOR_STYLE_SETTER(OwnerDraw, ownerDraw_)
QUAYMOR_STYLE_SETTER(RaggedRight, raggedRight_)
QUAYMOR_STYLE_SETTER(ScrollOpposite, scrollOpposite_)
QUAYMOR_STYLE_SETTER(TabPosition, tabPosition_)
QUAYMOR_STYLE_SETTER(Style, style_)
#undef QUAYMOR_STYLE_SETTER

void TCustomTabControl::SetTabHeight(short value) {
    if (value == tabHeight_) return;
    tabHeight_ = value;
    if (HandleAllocated()) SendMessage(handle_, TCM_SETITEMSIZE, 0, MAKELPARAM(tabWidth_, tabHeight_));
    TabsChanged();
}

void TCustomTabControl::SetTabWidth(short value) {
    if (value == tabWidth_) return;
    // TCS_FIXEDWIDTH depends on whether the width is positive, so only crossing zero needs a new
    // window: 0 to 80 recreates it, 80 to 100 just sends the new size.
    const bool fixed = (value > 0) != (tabWidth_ > 0);
    tabWidth_ = value;
    if (fixed) {
        RecreateWnd();
        return;
    }
    if (HandleAllocated()) SendMessage(handle_, TCM_SETITEMSIZE, 0, MAKELPARAM(tabWidth_, tabHeight_));
    TabsChanged();
}

TRect TCustomTabControl::DisplayRect() {
    RECT r = ClientRect();
    // FALSE asks for the area left for the pages when the control occupies r; TRUE would compute
    // the reverse.
    if (HandleAllocated()) SendMessage(handle_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    return r;
}

void TCustomTabControl::AdjustClientRect(TRect& rect) {
    // The incoming rectangle is replaced, not narrowed, so aligned children are laid out inside
    // the tab frame and not under the tabs.
    rect = DisplayRect();
    TWinControl::AdjustClientRect(rect);
}

TRect TCustomTabControl::TabRect(int index) {
    RECT r = Rect(0, 0, 0, 0);
    if (HandleAllocated()) SendMessage(handle_, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    return r;
}

int TCustomTabControl::IndexOfTabAt(int x, int y) {
    if (!HandleAllocated()) return -1;
    TCHITTESTINFO info;
    info.pt = Point(x, y);
    return static_cast<int>(SendMessage(handle_, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
}

int TCustomTabControl::RowCount() { return HandleAllocated() ? static_cast<int>(SendMessage(handle_, TCM_GETROWCOUNT, 0, 0)) : 0; }

void TCustomTabControl::ScrollTabs(int delta) {
    if (!HandleAllocated()) return;
    // The native control creates this up-down child only when a single row of tabs does not fit,
    // so finding none means there is nothing to scroll.
    HWND scroller = FindWindowEx(handle_, nullptr, UPDOWN_CLASS, nullptr);
    if (!scroller) return;
    int lower = 0, upper = 0;
    SendMessage(scroller, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
    // The target stays within the scroller's range: with range 0 to 5, position 4 and a delta of
    // 3, the result is 5.
    const int first = std::clamp(static_cast<int>(SendMessage(scroller, UDM_GETPOS32, 0, 0)) + delta, lower, upper);
    SendMessage(scroller, UDM_SETPOS32, 0, first);
    // Setting the position moves only the up-down control. The tabs follow when they get the
    // scroll message that a user's click would have caused.
    SendMessage(handle_, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(first)), reinterpret_cast<LPARAM>(scroller));
}

void TCustomTabControl::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case CN_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
        switch (header->code) {
        // The notification asks whether to prevent the change, so the answer from CanChange is
        // inverted.
        case TCN_SELCHANGING: message.Result = CanChange() ? FALSE : TRUE; return;
        case TCN_SELCHANGE:
            // The index is stored before Change runs, because UpdateActivePage looks up the page
            // by tabIndex_.
            tabIndex_ = static_cast<int>(SendMessage(handle_, TCM_GETCURSEL, 0, 0));
            Change();
            message.Result = 0;
            return;
        default: break;
        }
        TWinControl::Dispatch(message);
        return;
    }
    case CN_DRAWITEM: {
        const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam);
        vcl_internal::CanvasOnDC scope(canvas_, draw->hDC, Font(), color_);
        DrawTab(static_cast<int>(draw->itemID), draw->rcItem, (draw->itemState & ODS_SELECTED) != 0);
        message.Result = TRUE;
        return;
    }
    case WM_SIZE:
        TWinControl::Dispatch(message);
        // The native control must handle the new size first, since a different width can change
        // the number of tab rows and with it the display area.
        Realign();
        return;
    default: TWinControl::Dispatch(message); return;
    }
}

// ---- TTabSheet --------------------------------------------------------------------------------

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner) {
    align_ = alClient;
    // A sheet starts hidden and is shown by SetActivePage, so sheets that fill the same area do
    // not cover each other.
    visible_ = false;
    controlStyle_ = TControlStyle{csAcceptsControls, csParentBackground};
}

TTabSheet::~TTabSheet() { SetPageControl(nullptr); }

void TTabSheet::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    params.Style |= WS_CLIPCHILDREN;
}

void TTabSheet::SetPageControl(TPageControl* value) {
    if (value == pageControl_) return;
    // The order matters: the old control lets go while pageControl_ still names it, then the
    // parent changes, and insertPage comes last because it may show the page at once. The field
    // pageControl_ itself is set by removePage and insertPage.
    if (pageControl_) pageControl_->removePage(this);
    SetParent(value);
    if (value) value->insertPage(this);
}

int TTabSheet::PageIndex() const {
    if (!pageControl_) return -1;
    const auto& pages = pageControl_->pages_;
    return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetPageIndex(int value) {
    if (pageControl_) pageControl_->movePage(this, value);
}

int TTabSheet::TabIndex() const {
    // Only pages with a visible tab are counted, unlike in PageIndex. With pages A, B and C and
    // the tab of B hidden, C has page index 2 but tab index 1.
    if (!pageControl_ || !tabVisible_) return -1;
    int index = 0;
    for (TTabSheet* page : pageControl_->pages_) {
        if (page == this) return index;
        if (page->tabVisible_) ++index;
    }
    return -1;
}

void TTabSheet::SetTabVisible(bool value) {
    if (value == tabVisible_) return;
    tabVisible_ = value;
    if (pageControl_) pageControl_->pagesChanged();
}

void TTabSheet::SetImageIndex(int value) {
    if (value == imageIndex_) return;
    imageIndex_ = value;
    if (pageControl_) pageControl_->pagesChanged();
}

void TTabSheet::SetHighlighted(bool value) {
    if (value == highlighted_) return;
    highlighted_ = value;
    const int tab = TabIndex();
    if (pageControl_ && tab >= 0 && pageControl_->HandleAllocated())
        SendMessage(pageControl_->Handle(), TCM_HIGHLIGHTITEM, static_cast<WPARAM>(tab), MAKELPARAM(value ? 1 : 0, 0));
}

void TTabSheet::TextChanged() {
    TWinControl::TextChanged();
    if (pageControl_) pageControl_->pagesChanged();
}

// ---- TPageControl -----------------------------------------------------------------------------

TPageControl::TPageControl(TComponent* owner) : TCustomTabControl(owner) {}

TPageControl::~TPageControl() {
    // Sheets destroyed later find no page control, so their destructor's SetPageControl(nullptr)
    // returns at once and does not call into a dead object.
    for (TTabSheet* page : pages_) page->pageControl_ = nullptr;
}

// The checked at() throws for a bad index; a negative one turns into a huge unsigned value and
// throws too.
TTabSheet* TPageControl::Pages(int index) const { return pages_.at(static_cast<std::size_t>(index)); }

void TPageControl::insertPage(TTabSheet* page) {
    pages_.push_back(page);
    // This must be set before SetActivePage, which ignores a page that belongs to another control.
    page->pageControl_ = this;
    pagesChanged();
    // The first page with a tab is shown until another is chosen.
    if (!activePage_ && page->tabVisible_) SetActivePage(page);
}

void TPageControl::removePage(TTabSheet* page) {
    // The successor is looked up before the erase, since the search starts from the page's own
    // position. With A, B, C and C active, it wraps round to A. If the page is the only one with a
    // tab, the search returns the page itself, and the next line turns that into null.
    TTabSheet* next = page == activePage_ ? FindNextPage(page, true, true) : activePage_;
    if (next == page) next = nullptr;
    pages_.erase(std::remove(pages_.begin(), pages_.end(), page), pages_.end());
    page->pageControl_ = nullptr;
    // Cleared before pagesChanged and SetActivePage, so neither works with the removed page and
    // its OnHide is not raised.
    if (activePage_ == page) activePage_ = nullptr;
    if (ComponentState().Contains(csDestroying)) return;
    pagesChanged();
    SetActivePage(next);
}

void TPageControl::movePage(TTabSheet* page, int index) {
    auto at = std::find(pages_.begin(), pages_.end(), page);
    if (at == pages_.end()) return;
    pages_.erase(at);
    // The clamp uses the count after the erase, so index is the final position: moving A to 3 in
    // A, B, C, D gives B, C, D, A.
    index = std::clamp(index, 0, static_cast<int>(pages_.size()));
    pages_.insert(pages_.begin() + index, page);
    pagesChanged();
}

TTabSheet* TPageControl::pageOfTab(int tabIndex) const {
    if (tabIndex < 0 || tabIndex >= tabs_->Count()) return nullptr;
    return static_cast<TTabSheet*>(tabs_->Objects(tabIndex));
}

// The tabs follow the pages with a visible tab; the active page keeps its tab selected.
void TPageControl::pagesChanged() {
    if (ComponentState().Contains(csDestroying)) return;
    TStringList* tabs = tabs_;
    TNotifyEvent saved = tabs->OnChange;
    // With the handler off, the refill does not rebuild the window once per added tab, nor does
    // the handler's own correction overwrite tabIndex_. A single UpdateTabs follows at the end.
    tabs->OnChange = nullptr;
    tabs->Clear();
    for (TTabSheet* page : pages_)
        if (page->tabVisible_) tabs->AddObject(page->Caption(), page);
    tabs->OnChange = saved;
    // If the active page has no visible tab, this is -1: the page stays shown and no tab is
    // selected.
    tabIndex_ = activePage_ ? activePage_->TabIndex() : -1;
    UpdateTabs();
}

int TPageControl::GetImageIndex(int tabIndex) {
    TTabSheet* page = pageOfTab(tabIndex);
    int index = page ? page->imageIndex_ : tabIndex;
    if (OnGetImageIndex) OnGetImageIndex(this, tabIndex, index);
    return index;
}

void TPageControl::SetActivePage(TTabSheet* page) {
    if (page && page->pageControl_ != this) return;
    TTabSheet* old = activePage_;
    activePage_ = page;
    if (page) {
        // The new page is shown before the old one is hidden, so there is no moment with an empty
        // area. OnShow therefore comes before OnHide, and both find activePage_ already changed.
        // Activating the current page again raises neither.
        page->BringToFront();
        page->SetVisible(true);
        if (page != old && page->OnShow) page->OnShow(page);
    }
    if (old && old != page && old->pageControl_ == this) {
        old->SetVisible(false);
        if (old->OnHide) old->OnHide(old);
    }
    tabIndex_ = page ? page->TabIndex() : -1;
    if (HandleAllocated()) SendMessage(handle_, TCM_SETCURSEL, static_cast<WPARAM>(tabIndex_), 0);
}

int TPageControl::ActivePageIndex() const { return activePage_ ? activePage_->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(int value) {
    SetActivePage(value >= 0 && value < PageCount() ? pages_[static_cast<std::size_t>(value)] : nullptr);
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* current, bool goForward, bool checkTabVisible) {
    if (pages_.empty()) return nullptr;
    const int count = PageCount();
    int start = current ? current->PageIndex() : -1;
    // Without a usable start the search begins one step outside the row: going forward the first
    // page tried is 0, going backward it is the last.
    if (start < 0 || start >= count) start = goForward ? count - 1 : 0;
    int index = start;
    // The start page is tried last. With 3 pages and page 1 current, going forward tries 2, 0, 1,
    // so the result can be the current page itself.
    for (int step = 0; step < count; ++step) {
        index = goForward ? (index + 1) % count : (index + count - 1) % count;
        TTabSheet* page = pages_[static_cast<std::size_t>(index)];
        if (!checkTabVisible || page->tabVisible_) return page;
    }
    return nullptr;
}

void TPageControl::SelectNextPage(bool goForward, bool checkTabVisible) {
    TTabSheet* page = FindNextPage(activePage_, goForward, checkTabVisible);
    if (!page || page == activePage_ || !CanChange()) return;
    SetActivePage(page);
    // The base version is called on purpose, as the page is already switched. TPageControl::Change
    // would look it up again by tab and, for a page without a visible tab, find null and
    // deactivate it.
    TCustomTabControl::Change();
}

void TPageControl::UpdateActivePage() {
    TTabSheet* page = pageOfTab(tabIndex_);
    if (page != activePage_) SetActivePage(page);
}

void TPageControl::Dispatch(TMessage& message) {
    const bool focusInside =
        HandleAllocated() && (GetFocus() == handle_ || IsChild(handle_, GetFocus()));
    if (message.Msg == CM_DIALOGKEY && message.WParam == static_cast<WPARAM>(VK_TAB) && GetKeyState(VK_CONTROL) < 0 &&
        focusInside) {
        // GetKeyState is negative while a key is down, so Ctrl+Tab goes forward and Ctrl+Shift+Tab
        // goes back.
        SelectNextPage(GetKeyState(VK_SHIFT) >= 0);
        message.Result = 1;
        return;
    }
    TCustomTabControl::Dispatch(message);
}

void TPageControl::Change() {
    // The page is switched first, so an OnChange handler already sees the new active page.
    UpdateActivePage();
    TCustomTabControl::Change();
}

void TPageControl::TabsChanged() {
    TCustomTabControl::TabsChanged();
    placePages();
}

void TPageControl::placePages() {
    if (!HandleAllocated()) return;
    Realign();
}

void TPageControl::Loaded() {
    TCustomTabControl::Loaded();
    pagesChanged();
}
