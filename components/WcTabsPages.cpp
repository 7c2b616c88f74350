// The page control and its tab sheets: one tab per page whose tab is visible, and the page of the
// selected tab shown in the display rectangle.

#include <algorithm>

#include "components/WcTabs.h"
#include "platform/vcl/Forms.h"

namespace {

// Walks up the parents. The container itself counts as inside, and a null control gives false.
bool isInside(TControl* control, TWinControl* container) {
    for (TControl* c = control; c; c = c->Parent())
        if (c == container) return true;
    return false;
}

} // namespace

// ---- sheet ---------------------------------------------------------------------------------------

TWcTabSheet::TWcTabSheet(TComponent* owner) : TCustomControl(owner) {
    // A page starts hidden; ShowPage reveals it through setShown, since SetVisible refuses changes
    // from outside.
    visible_ = false;
    align_ = alClient;
    controlStyle_ += csAcceptsControls;
    controlStyle_ += csOpaque;
    controlStyle_ -= csSetCaption;
}

// BeforeDestruction normally has removed the page already. removePage clears pageControl_, so the
// second attempt does nothing.
TWcTabSheet::~TWcTabSheet() {
    if (pageControl_) pageControl_->removePage(this);
}

void TWcTabSheet::BeforeDestruction() {
    if (pageControl_) pageControl_->removePage(this);
    TCustomControl::BeforeDestruction();
}

// The control holds copies of the page's caption, colour, images and flags in its tab list.
// RequestLayout rebuilds that list, so each setter that affects the tab ends here, after first
// leaving on an unchanged value.
void TWcTabSheet::changed() {
    if (pageControl_) pageControl_->RequestLayout();
}

void TWcTabSheet::SetDisabledIndex(int value) {
    if (value == disabledIndex_) return;
    disabledIndex_ = value;
    changed();
}

void TWcTabSheet::SetImageIndex(int value) {
    if (value == imageIndex_) return;
    imageIndex_ = value;
    changed();
}

void TWcTabSheet::SetTabEnabled(bool value) {
    if (value == tabEnabled_) return;
    tabEnabled_ = value;
    changed();
}

void TWcTabSheet::SetTabVisible(bool value) {
    if (value == tabVisible_) return;
    tabVisible_ = value;
    changed();
}

void TWcTabSheet::TextChanged() {
    TCustomControl::TextChanged();
    changed();
}

void TWcTabSheet::SetColor(TColor value) {
    if (value == color_) return;
    // A page unlike its control makes the control colour each tab by its page.
    if (pageControl_ && !pageControl_->UseColoredTabs() && value != pageControl_->Color())
        pageControl_->SetUseColoredTabs(true);
    // The inherited setter stores the colour first, because changed() copies it into the tab.
    TCustomControl::SetColor(value);
    changed();
    Invalidate();
}

// Which page is visible follows from the active page alone. Hiding a page's tab is a separate
// matter, handled by SetTabVisible.
void TWcTabSheet::SetVisible(bool) { throw EWcTabControlError("You cannot change the Visible property of a page"); }

int TWcTabSheet::PageIndex() const {
    if (!pageControl_) return -1;
    const auto& pages = pageControl_->pages_;
    return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

// movePage does not check its index, so the range is checked here. The last valid value is
// PageCount() - 1, because a move does not add a page.
void TWcTabSheet::SetPageIndex(int value) {
    if (!pageControl_) return;
    const int last = pageControl_->PageCount() - 1;
    if (value > last)
        throw EWcTabControlError(Format("%d is an invalid PageIndex value. PageIndex must be between 0 and %d",
                                        {value, last}));
    if (value < 0) throw EWcTabControlError(Format("List index out of bounds (%d)", {value}));
    pageControl_->movePage(this, value);
}

// Counts the pages before this one whose tabs are visible, which must match the order in which
// RequestLayout adds tabs. With pages A, B and C and B's tab hidden, A is 0, B is -1 and C is 1.
int TWcTabSheet::TabIndex() const {
    if (!tabVisible_ || !pageControl_) return -1;
    int index = 0;
    for (TWcTabSheet* page : pageControl_->pages_) {
        if (page == this) return index;
        if (page->tabVisible_) ++index;
    }
    return -1;
}

void TWcTabSheet::SetPageControl(TWcPageControl* value) {
    if (value == pageControl_) return;
    // The page leaves its old control before it gets a new parent, so it is never listed in two
    // controls. A null value leaves it without control and parent.
    if (pageControl_) pageControl_->removePage(this);
    SetParent(value);
    if (value) value->insertPage(this);
}

void TWcTabSheet::DoShow() {
    if (OnShow) OnShow(this);
}

void TWcTabSheet::DoHide() {
    if (OnHide) OnHide(this);
}

void TWcTabSheet::Paint() {
    const TRect all{0, 0, width_, height_};
    bool handled = false;
    // A handler that sets handled has painted the background itself, so the fill is skipped.
    if (OnPaintBackground) OnPaintBackground(this, Canvas(), all, handled);
    if (handled) return;
    Canvas()->Brush()->SetStyle(bsSolid);
    Canvas()->Brush()->SetColor(color_);
    Canvas()->FillRect(all);
}

void TWcTabSheet::Dispatch(TMessage& message) {
    switch (message.Msg) {
    // Reports the background as erased, since Paint covers the whole area; erasing as well would
    // cause flicker.
    case WM_ERASEBKGND: message.Result = 1; return;
    case CM_SHOWINGCHANGED: {
        // Sent once the showing state has changed.
        TCustomControl::Dispatch(message);
        // An exception from OnShow or OnHide goes to the application's handler if there is one, so
        // it does not break off the change of pages that sent this message.
        try {
            Showing() ? DoShow() : DoHide();
        } catch (...) {
            if (ApplicationHandleException) ApplicationHandleException(this);
            else throw;
        }
        return;
    }
    default: TCustomControl::Dispatch(message);
    }
}

// ---- page control --------------------------------------------------------------------------------

TWcPageControl::TWcPageControl(TComponent* owner) : TWcCustomTabControl(owner) {
    height_ = 150;
    controlStyle_ -= csAcceptsControls;
    controlStyle_ += csOpaque;
}

TWcPageControl::~TWcPageControl() {
    // A sheet's destructor calls removePage while pageControl_ is set. Clearing the back pointers
    // keeps sheets that are freed later from reaching into a destroyed control.
    for (TWcTabSheet* page : pages_) page->pageControl_ = nullptr;
}

void TWcPageControl::BeforeDestruction() {
    // Done before the inherited code, so that sheets freed from here on no longer find this
    // control and the list holds no pointers to them.
    for (TWcTabSheet* page : pages_) page->pageControl_ = nullptr;
    pages_.clear();
    activePage_ = nullptr;
    TWcCustomTabControl::BeforeDestruction();
}

// New pages go to the end. Both the back pointer and the list entry must be in place before
// RequestLayout, which asks the page for its tab index.
void TWcPageControl::insertPage(TWcTabSheet* page) {
    page->pageControl_ = this;
    pages_.push_back(page);
    RequestLayout();
}

void TWcPageControl::removePage(TWcTabSheet* page) {
    // References to the page are dropped before RequestLayout, which would otherwise still read it
    // as the active page. The page is not freed here; that is up to the caller.
    if (page == activePage_) activePage_ = nullptr;
    if (page == activePageDefault_) activePageDefault_ = nullptr;
    pages_.erase(std::remove(pages_.begin(), pages_.end(), page), pages_.end());
    page->pageControl_ = nullptr;
    if (!ComponentState().Contains(csDestroying)) RequestLayout();
}

// Since the page is taken out first, newIndex is its final position: moving A from 0 to 2 in A, B,
// C gives B, C, A. The order change is reported only after the tabs have been rebuilt.
void TWcPageControl::movePage(TWcTabSheet* page, int newIndex) {
    const int old = page->PageIndex();
    if (old == newIndex) return;
    pages_.erase(pages_.begin() + old);
    pages_.insert(pages_.begin() + newIndex, page);
    RequestLayout();
    DoTabOrderChange(old, newIndex);
}

TWcTabSheet* TWcPageControl::PageForTab(int tabIndex) const {
    // Pages without a visible tab report -1, so the test for tabIndex >= 0 keeps a search for -1
    // from finding one of them.
    for (TWcTabSheet* page : pages_)
        if (page->TabIndex() == tabIndex && tabIndex >= 0) return page;
    return nullptr;
}

int TWcPageControl::ActivePageIndex() const { return activePage_ ? activePage_->PageIndex() : -1; }

void TWcPageControl::SetActivePageIndex(int value) {
    if (value < 0 || value >= PageCount()) SetTabIndex(-1);
    else SetActivePage(pages_[static_cast<std::size_t>(value)]);
}

void TWcPageControl::RequestLayout() {
    // The tab list is rebuilt from the pages each time, so the pages are the source and changes
    // made directly to a tab are lost.
    tabs_.Clear();
    for (TWcTabSheet* page : pages_) {
        if (!page->TabVisible()) continue;
        TWcTabData* tab = tabs_.Add();
        tab->Caption = page->Caption();
        tab->Color = page->Color();
        tab->Enabled = page->TabEnabled();
        tab->Visible = page->TabVisible();
        tab->Hint = page->Hint();
        tab->ImageIndex = page->ImageIndex();
        tab->DisabledIndex = page->DisabledIndex();
    }
    // Keeps the selected tab on the active page when tabs before it come or go: if page C is at
    // tab 2 and A's tab is hidden, the index becomes 1. It is written directly, without
    // SetTabIndex, because the page itself has not changed.
    if (activePage_ && !loadingGuard_) {
        const int t = activePage_->TabIndex();
        if (t >= 0 && t != tabIndex_) {
            selectionGuard_ = true;
            tabIndex_ = t;
            selectionGuard_ = false;
        } else if (t < 0) {
            // The active page has no tab at the moment, so no tab is selected, though the page
            // remains active.
            tabIndex_ = -1;
        }
    }
    TWcCustomTabControl::RequestLayout();
    InvalidateTabs();
}

// Swaps the displayed page without raising change events; a null page just hides the current one.
void TWcPageControl::ShowPage(TWcTabSheet* page) {
    if (page == activePage_) return;
    TCustomForm* form = GetParentForm(this);
    TWinControl* focused = form ? form->ActiveControl() : nullptr;
    // Checked before anything is hidden, because hiding the old page can move the focus away and
    // the answer would be lost.
    const bool focusInOldPage = activePage_ && focused && isInside(focused, activePage_);
    if (page) {
        // The new page is shown in front before the old one is hidden, so the area between is not
        // left bare.
        page->BringToFront();
        page->setShown(true);
    }
    TWcTabSheet* old = activePage_;
    if (old) {
        old->setShown(false);
        // Frees the window of the hidden page but keeps the page object and its place in the list.
        if (saveResources_ && !ComponentState().Contains(csDesigning)) old->DestroyHandle();
    }
    activePage_ = page;
    if (focusInOldPage && form) {
        // Focus moves only if it was in the old page: to the first control of the new page, or to
        // the page control itself if the new page cannot take it.
        if (page && page->CanFocus()) page->SelectNext(nullptr, true, true);
        else if (CanFocus()) form->SetActiveControl(this);
    }
}

void TWcPageControl::SetActivePage(TWcTabSheet* page) {
    if (page && page->PageControl() != this) return;
    // While loading, the page is only remembered; Loaded shows it once the pages and tabs are
    // complete.
    if (ComponentState().Contains(csLoading)) {
        activePage_ = page;
        return;
    }
    const int t = page ? page->TabIndex() : -1;
    // A null page or one with a hidden tab cannot be found through PageForTab, so it is shown
    // directly here.
    if (t < 0) {
        ShowPage(page);
        DoPageChange();
    }
    SetTabIndex(t);
}

void TWcPageControl::SetSaveResources(bool value) {
    if (value == saveResources_) return;
    saveResources_ = value;
    // Switching the option on also frees the windows of pages hidden earlier; later ones are
    // handled by ShowPage.
    if (!value || ComponentState().Contains(csDesigning)) return;
    for (TWcTabSheet* page : pages_)
        if (page != activePage_ && page->HandleAllocated()) page->DestroyHandle();
}

void TWcPageControl::SetUseColoredTabs(bool value) {
    if (value == UseColoredTabs()) return;
    TWcCustomTabControl::SetUseColoredTabs(value);
    // The qualified call skips the sheet's own SetColor, which would rebuild the tabs once for
    // each page it changes.
    if (!value && Parent())
        for (TWcTabSheet* page : pages_) page->TCustomControl::SetColor(Color());
}

void TWcPageControl::SelectNextPage(bool forward) {
    const int count = PageCount();
    if (count == 0) return;
    // With no active page the start is chosen so that the first step lands on page 0 going
    // forward, or on the last page going back.
    const int start = activePage_ ? activePage_->PageIndex() : (forward ? count - 1 : 0);
    int i = start;
    for (int step = 0; step < count; ++step) {
        // Wraps at both ends and skips pages with hidden tabs: with four pages, forward from 3
        // goes to 0. Adding count before subtracting keeps the remainder from going negative.
        i = forward ? (i + 1) % count : (i + count - 1) % count;
        if (i == start && activePage_) return;
        if (pages_[static_cast<std::size_t>(i)]->TabVisible()) {
            SetActivePage(pages_[static_cast<std::size_t>(i)]);
            return;
        }
    }
}

void TWcPageControl::DoChanging(int newIndex, bool& allowChange) {
    // The inherited part may refuse the change, and the page is switched only if it did not. While
    // loading, that part is skipped but the page is still shown.
    if (!loadingGuard_) TWcCustomTabControl::DoChanging(newIndex, allowChange);
    if (allowChange) ShowPage(PageForTab(newIndex));
}

void TWcPageControl::DoChange() {
    if (!loadingGuard_) TWcCustomTabControl::DoChange();
}

void TWcPageControl::DoPageChange() {
    if (!loadingGuard_) TWcCustomTabControl::DoPageChange();
}

void TWcPageControl::DoPaintCardBackground(TCanvas* canvas, int row, const TRect& rect, bool& handled) {
    TWcCustomTabControl::DoPaintCardBackground(canvas, row, rect, handled);
    // Only the front card takes the colour of the active page, and only if the inherited call has
    // not painted it.
    if (handled || row != 0 || TabIndex() < 0 || !activePage_) return;
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(activePage_->Color());
    canvas->FillRect(rect);
    handled = true;
}

void TWcPageControl::CloseActiveTab() {
    if (!activePage_) return;
    const int old = TabIndex();
    // The pointer is kept locally because ShowPage(nullptr) clears activePage_. Hiding the page
    // first lets focus leave it before it is freed.
    TWcTabSheet* page = activePage_;
    ShowPage(nullptr);
    page->Free();
    // The tab before the closed one is selected: closing tab 2 selects 1, closing tab 0 stays at
    // 0.
    SetTabIndex(old == 0 ? 0 : old - 1);
    // Makes sure the page matches the selected tab even if the index did not change; ShowPage
    // returns at once if that page is already active.
    if (TabIndex() >= 0) ShowPage(PageForTab(TabIndex()));
}

void TWcPageControl::MoveActiveTab(int newIndex) {
    if (activePage_) activePage_->SetPageIndex(newIndex);
}

void TWcPageControl::HideAllTabs() {
    for (TWcTabSheet* page : pages_) page->SetTabVisible(false);
}

void TWcPageControl::ShowAllTabs() {
    for (TWcTabSheet* page : pages_) page->SetTabVisible(true);
}

void TWcPageControl::Loaded() {
    TWcCustomTabControl::Loaded();
    // While this flag is set, the change events are held back, because selecting the first page is
    // part of loading and not an action of the user.
    loadingGuard_ = true;
    try {
        CalculateLayout();
        // Tab index and active page are both reset, so that SetActivePage below counts as a real
        // change and ShowPage does not return early.
        tabIndex_ = -1;
        TWcTabSheet* page = activePage_;
        // A default page takes precedence over the stored active page, which is hidden here
        // because ShowPage will no longer know of it.
        if (activePageDefault_ && activePageDefault_ != activePage_) {
            if (activePage_) activePage_->setShown(false);
            page = activePageDefault_;
        }
        activePage_ = nullptr;
        RequestLayout();
        SetActivePage(page);
    } catch (...) {
        loadingGuard_ = false;
        throw;
    }
    loadingGuard_ = false;
}

// ---- docking host ----------------------------------------------------------------------------------

TWcTabSheet* TWcPageControl::PageForDockClient(TControl* client) const {
    // A client counts only if it is docked at this control and sits directly on one of its pages.
    if (!client || client->HostDockSite() != this) return nullptr;
    for (TWcTabSheet* page : pages_)
        if (client->Parent() == page) return page;
    return nullptr;
}

bool TWcPageControl::CanDockClient(TControl* client) {
    // A control already docked on a page cannot dock again.
    return TWcCustomTabControl::CanDockClient(client) && !PageForDockClient(client);
}

void TWcPageControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TWcCustomTabControl::MouseDown(button, shift, x, y);
    if (button != mbLeft || !DockSite()) return;
    if (TWcTabSheet* page = PageForTab(TabAtPoint(x, y)))
        for (int i = 0; i < DockClientCount(); ++i)
            if (DockClients(i)->Parent() == page) {
                // Passing false delays the drag until the mouse has moved a little, so a plain
                // click still just selects the tab.
                DockClients(i)->BeginDrag(false);
                break;
            }
}

void TWcPageControl::DockClient(TControl* client) {
    auto* sheet = new TWcTabSheet(this);
    // Tells DoAddDockClient which sheet takes the client while the inherited DockClient runs. It
    // is reset on success and on failure, so that later calls do not use an old sheet.
    newDockSheet_ = sheet;
    try {
        sheet->SetPageControl(this);
        if (auto* form = dynamic_cast<TCustomForm*>(client)) sheet->SetCaption(form->Caption());
        TWcCustomTabControl::DockClient(client);
        newDockSheet_ = nullptr;
        sheet->SetTabVisible(client->Visible());
        if (client->Visible()) SetActivePage(sheet);
        client->SetAlign(alClient);
    } catch (...) {
        newDockSheet_ = nullptr;
        // A failed docking removes the sheet again, which also takes it out of the page list.
        sheet->Free();
        throw;
    }
}

void TWcPageControl::DoAddDockClient(TControl* client) {
    if (newDockSheet_) client->SetParent(newDockSheet_);
    else TWcCustomTabControl::DoAddDockClient(client);
}

void TWcPageControl::UndockClient(TControl* client) {
    // The page is noted now, while the client still sits on it; by the time DoRemoveDockClient
    // runs, the client may have another parent and the page could not be found.
    undockingPage_ = PageForDockClient(client);
    client->SetAlign(alNone);
}

void TWcPageControl::DoRemoveDockClient(TControl* client) {
    TWcCustomTabControl::DoRemoveDockClient(client);
    TWcTabSheet* page = undockingPage_;
    // Cleared before the page is freed, so no pointer to it remains.
    undockingPage_ = nullptr;
    if (!page || ComponentState().Contains(csDestroying)) return;
    SelectNextPage(true);
    page->Free();
}

void TWcPageControl::DockClientChanged(TControl* client, UINT message) {
    TWcTabSheet* page = PageForDockClient(client);
    if (!page) return;
    if (message == CM_TEXTCHANGED) {
        // A tab shows only the first line of the caption: "Log\r\nToday" becomes "Log". Without a
        // line break find_first_of gives npos and the whole text is used.
        const String text = client->Caption();
        page->SetCaption(text.substr(0, text.find_first_of("\r\n")));
    } else if (message == CM_VISIBLECHANGED) {
        page->SetTabVisible(client->Visible());
    }
}

void TWcPageControl::Dispatch(TMessage& message) {
    if (message.Msg == WM_LBUTTONDBLCLK) {
        TWcCustomTabControl::Dispatch(message);
        // A double click on the tab of a docked control floats it again.
        if (!DockSite() || !dblClickUndocks_) return;
        // The coordinates are signed 16-bit values; without the cast to short a negative position
        // would become a large positive one.
        const TPoint p{static_cast<short>(LOWORD(message.LParam)), static_cast<short>(HIWORD(message.LParam))};
        if (TWcTabSheet* page = PageForTab(TabAtPoint(p.X, p.Y)))
            for (int i = 0; i < DockClientCount(); ++i)
                if (DockClients(i)->Parent() == page) {
                    DockClients(i)->ManualDock(nullptr);
                    break;
                }
        return;
    }
    if (message.Msg == WM_SETFOCUS) {
        TWcCustomTabControl::Dispatch(message);
        // Without a tab to show the focus on, the page's first control takes it.
        if (activePage_ && activePage_->TabIndex() < 0) {
            std::vector<TWinControl*> order;
            // The list comes in tab order, so the first control in it that can take the focus is
            // the one a user would expect.
            activePage_->GetTabOrderList(order);
            for (TWinControl* control : order)
                if (control->CanFocus()) {
                    control->SetFocus();
                    break;
                }
        }
        return;
    }
    if (message.Msg == CM_COLORCHANGED) {
        TWcCustomTabControl::Dispatch(message);
        // Uncoloured tabs: the pages follow the control's colour.
        if (!UseColoredTabs())
            for (TWcTabSheet* page : pages_) page->TCustomControl::SetColor(Color());
        return;
    }
    if (message.Msg == CM_DIALOGKEY) {
        TWcCustomTabControl::Dispatch(message);
        // GetKeyState is negative while a key is down, so this goes on only for Ctrl+Tab, and only
        // if the inherited handling has not used the key.
        if (message.Result != 0 || message.WParam != static_cast<WPARAM>(VK_TAB) || GetKeyState(VK_CONTROL) >= 0)
            return;
        TCustomForm* form = GetParentForm(this);
        // The key belongs to this control only while the focus is on it or somewhere inside it.
        if (!form || !form->ActiveControl() || !isInside(form->ActiveControl(), this)) return;
        // With Shift held the pages go backwards. The result of 1 below marks the key as used.
        SelectNextPage(GetKeyState(VK_SHIFT) >= 0);
        message.Result = 1;
        return;
    }
    TWcCustomTabControl::Dispatch(message);
}
