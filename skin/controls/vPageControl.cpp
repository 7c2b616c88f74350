// The skinned page control: its state, geometry, pages and window procedure. The painting of the
// card, the strip and the single tabs is in vPageControlPaint.cpp.

#include "skin/controls/vPageControl.h"

#include <algorithm>
#include <memory>

#include "platform/controls/ComCtl.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "platform/win/Metrics.h"
#include "skin/adapters/vnSBUtils.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vGraphUtils.h"

// Shared by all page controls: set when a close button goes down, and a release counts as a click
// only while it is still set.
bool CloseBtnPressed = false;
bool PaddingUpdating = false;

namespace {

constexpr int kPageControlKind = 141;

// The signed macros keep points left of or above the client area negative, which happens while the
// mouse is captured.
TPoint mousePoint(const TMessage& message) {
    return TPoint{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
}

}  // namespace

// ---- Free routines --------------------------------------------------------------------------

void DeletePage(TvTabSheet* sheet) {
    // The first page, and a sheet outside a page control with index -1, are left alone. For the
    // others the caller's pointer is invalid after the call.
    if (!sheet || sheet->PageIndex() <= 0) return;
    sheet->SetPageIndex(sheet->PageIndex() - 1);
    sheet->Free();
}

// ---- TvPageControl: life ----------------------------------------------------------------------

TvPageControl::TvPageControl(TComponent* owner) : TPageControl(owner), skinData_(new TvCommonData(this, true)) {
    skinData_->CtrlKind = kPageControlKind;
}

// The scroller adapter was created with the manager taken from skinData_, so it goes first. The
// pointers are cleared because the window procedures of the control and its sheets test skinData_
// for null.
TvPageControl::~TvPageControl() {
    delete spinAdapter_;
    spinAdapter_ = nullptr;
    delete skinData_;
    skinData_ = nullptr;
}

void TvPageControl::AfterConstruction() {
    TPageControl::AfterConstruction();
    skinData_->Loaded();
}

void TvPageControl::Loaded() {
    TPageControl::Loaded();
    skinData_->Loaded();
    // Runs after the inherited Loaded has ended the loading state, since CheckUpDown does nothing
    // before that. A stored active page that is a button or menu tab is exchanged for an ordinary
    // page by CheckActiveTab.
    if (TvTabSheet* active = ActivePage()) {
        AddToAdapter(active);
        CheckUpDown();
        hostSetActivePage(CheckActiveTab(active->PageIndex()));
    }
}

TvTabSheet* TvPageControl::Pages(int index) const { return dynamic_cast<TvTabSheet*>(TPageControl::Pages(index)); }

TvTabSheet* TvPageControl::ActivePage() const { return dynamic_cast<TvTabSheet*>(TPageControl::ActivePage()); }

int TvPageControl::ActivePageIndex() const { return TPageControl::ActivePageIndex(); }

void TvPageControl::SetActivePage(TvTabSheet* sheet) {
    if (!sheet) {
        hostSetActivePage(nullptr);
        return;
    }
    // A button or menu tab can't hold the selection, so asking for one selects the page that
    // CheckActiveTab finds near it.
    hostSetActivePage(CheckActiveTab(sheet->PageIndex()));
    if (!sheet->TabVisible() && !skinData_->PaintSuspended) SetParentUpdated(sheet);
}

void TvPageControl::SetActivePageIndex(int index) {
    if (index < 0 || index >= PageCount()) return;
    TvTabSheet* page = Pages(index);
    // Unlike SetActivePage, an index that points at a button or menu tab is ignored here and the
    // selection stays where it is.
    if (!page || page->TabType() != ttTab) return;
    TPageControl::SetActivePageIndex(index);
    if (!page->TabVisible()) SetParentUpdated(page);
}

void TvPageControl::SetTabIndex(int value) {
    // Values outside the range, such as -1 for no selection, go straight to the base, because
    // there is no page whose type could be checked.
    if (value < 0 || value >= PageCount()) {
        TPageControl::SetTabIndex(value);
        return;
    }
    // The value counts visible tabs while Pages takes a page index, so it is translated before the
    // type is looked up.
    TvTabSheet* page = Pages(PageIndexFromTabIndex(value));
    if (page && page->TabType() == ttTab) TPageControl::SetTabIndex(value);
}

// ---- Setters ----------------------------------------------------------------------------------

void TvPageControl::SetShowCloseBtns(bool value) {
    if (value == showCloseBtns_) return;
    showCloseBtns_ = value;
    UpdateBtnData();
    if (HandleAllocated() && !InState(this, csLoading)) {
        Perform(WM_SIZE, 0, 0);
        if (skinData_->Skinned()) RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
}

void TvPageControl::SetCloseBtnSkin(const String& value) {
    if (value == closeBtnSkin_) return;
    closeBtnSkin_ = value;
    skinData_->Invalidate();
}

void TvPageControl::SetTabPadding(int value) {
    if (value == tabPadding_) return;
    tabPadding_ = value;
    // While loading only the field is stored. The button data is brought up to date later, when
    // afterHost sees WM_CREATE.
    if (InState(this, csLoading)) return;
    UpdateBtnData();
    if (HandleAllocated()) Perform(WM_SIZE, 0, 0);
    skinData_->Invalidate();
}

void TvPageControl::SetShowFocus(bool value) {
    if (value == showFocus_) return;
    showFocus_ = value;
    skinData_->Invalidate();
}

void TvPageControl::SetActiveIsBold(bool value) {
    if (value == activeIsBold_) return;
    activeIsBold_ = value;
    if (InState(this, csLoading) || !(Visible() || InState(this, csDesigning)) || !HandleAllocated()) return;
    skinData_->BackgroundDirty = true;
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

void TvPageControl::SetRotateCaptions(bool value) {
    if (value == rotateCaptions_) return;
    rotateCaptions_ = value;
    if (InState(this, csLoading) || !(Visible() || InState(this, csDesigning)) || !HandleAllocated()) return;
    // Redrawing is off while width and height change one after the other, so the half-changed
    // layout isn't shown. It must be turned on again below before RedrawWindow.
    Perform(WM_SETREDRAW, 0, 0);
    if (value) {
        TRect r = PageCount() > 0 ? TabRect(0) : TRect{0, 0, 24, 24};
        // The tab's old thickness becomes its width: a top tab of 80 by 22 gives width 22 and
        // height max(22, 140) = 140. Without pages a 24 by 24 rectangle stands in.
        const int side = TabPosition() == tpTop || TabPosition() == tpBottom ? r.Height() : r.Width();
        SetTabWidth(static_cast<short>(side));
        SetTabHeight(static_cast<short>(std::max(r.Height(), 140)));
    } else {
        // Zero hands the tab size back to the native control's own measuring.
        SetTabHeight(0);
        SetTabWidth(0);
    }
    skinData_->BackgroundDirty = true;
    Perform(WM_SETREDRAW, 1, 0);
    if (HandleAllocated())
        RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

// ---- Geometry ---------------------------------------------------------------------------------

TRect TvPageControl::PageRect() {
    TRect r{0, 0, Width(), Height()};
    if (Tabs()->Count() == 0) return r;
    TRect c = r;
    AdjustClientRect(c);
    switch (TabPosition()) {
    // The offsets have to equal those in TabsRect, so that strip and card meet without gap or
    // overlap. With tabs on top and a client area starting at 28, the card begins at 24 and the
    // strip ends there.
    case tpTop: r.Top = c.Top - 4; break;
    case tpBottom: r.Bottom = c.Bottom + 2; break;
    case tpLeft: r.Left = c.Left - 1; break;
    case tpRight: r.Right = c.Right + 1; break;
    }
    return r;
}

TRect TvPageControl::TabsRect() {
    // Without tabs the strip is empty and PageRect covers the whole control.
    if (Tabs()->Count() == 0) return TRect{0, 0, 0, 0};
    TRect r{0, 0, Width(), Height()};
    TRect c = r;
    AdjustClientRect(c);
    switch (TabPosition()) {
    case tpTop: r.Bottom = c.Top - 4; break;
    case tpBottom: r.Top = c.Bottom + 2; break;
    case tpLeft: r.Right = c.Left - 1; break;
    case tpRight: r.Left = c.Right + 1; break;
    }
    return r;
}

TRect TvPageControl::SkinTabRect(int tabIndex, bool enlarged) {
    // A page whose tab is hidden has tab index -1, so callers may pass it and get an empty
    // rectangle.
    if (tabIndex < 0 || tabIndex >= PageCount()) return TRect{0, 0, 0, 0};
    TRect r = TabRect(tabIndex);
    // In the tsTabs style the enlarged tab reaches 2 pixels further on each side: 10 to 60 becomes
    // 8 to 62. A rectangle without width stays as it is, otherwise it would turn into a visible
    // one.
    if (Style() == tsTabs && r.Left != r.Right && enlarged) r = r.Inflate(2, 2);
    return r;
}

// Returns a page index, not a tab index, or -1. Hidden tabs have an empty rectangle and so can't
// be hit.
int TvPageControl::GetTabUnderMouse(const TPoint& p) {
    for (int i = 0; i < PageCount(); ++i)
        if (SkinTabRect(Pages(i) ? Pages(i)->TabIndex() : -1, false).Contains(p)) return i;
    return -1;
}

int TvPageControl::VisibleTabsCount() const {
    int count = 0;
    for (int i = 0; i < PageCount(); ++i)
        if (TPageControl::Pages(i)->TabVisible()) ++count;
    return count;
}

// Counts visible tabs up to the one asked for: with pages visible, hidden, visible, tab 1 is page
// 2. A tab index beyond the last visible tab gives the last page, and a control without pages
// gives -1.
int TvPageControl::PageIndexFromTabIndex(int tabIndex) const {
    if (PageCount() == 0) return -1;
    int count = -1;
    for (int i = 0; i < PageCount(); ++i) {
        if (TPageControl::Pages(i)->TabVisible()) ++count;
        if (count == tabIndex) return i;
    }
    return PageCount() - 1;
}

bool TvPageControl::IsSpecialTab(int pageIndex, bool menuOnly) const {
    if (pageIndex < 0 || pageIndex >= PageCount()) return false;
    const TvTabSheet* sheet = Pages(pageIndex);
    if (!sheet) return false;
    // A hidden tab doesn't count as special, whatever its type.
    const bool special = sheet->TabVisible() && sheet->TabType() != ttTab;
    return menuOnly ? special && sheet->TabType() == ttMenu : special;
}

TvTabSheet* TvPageControl::CheckActiveTab(int pageIndex) const {
    if (pageIndex < 0 || pageIndex >= PageCount()) return nullptr;
    if (!IsSpecialTab(pageIndex)) return Pages(pageIndex);
    // The search goes right first and then left. For the types tab, menu, tab, index 1 gives page
    // 2; for tab, menu it gives page 0. If all pages are special the requested one comes back, so
    // a valid index doesn't yield null for that reason.
    for (int i = pageIndex; i < PageCount(); ++i)
        if (!IsSpecialTab(i)) return Pages(i);
    for (int i = pageIndex; i >= 0; --i)
        if (!IsSpecialTab(i)) return Pages(i);
    return Pages(pageIndex);
}

// This is more than a test: a page that passes the type and enabled checks raises OnPageChanging,
// whose handler may refuse. A null sheet gives false, which keyMessage relies on when it finds no
// target.
bool TvPageControl::CanSelectPage(TvTabSheet* sheet) {
    if (!sheet || sheet->TabType() != ttTab) return false;
    if (!accessibleDisabledPages_ && !sheet->Enabled()) return false;
    bool allow = true;
    if (OnPageChanging) OnPageChanging(this, sheet, allow);
    return allow;
}

bool TvPageControl::verticalCaptions() const {
    const bool side = TabPosition() == tpLeft || TabPosition() == tpRight;
    // Rotation flips the natural direction: top tabs become vertical when rotated, and side tabs,
    // vertical by themselves, become horizontal.
    return side != rotateCaptions_;
}

// ---- Tab scroller -----------------------------------------------------------------------------

String TvPageControl::SpinSection() {
    TvSkinManager* manager = skinData_->GetSkinManager();
    return manager && manager->GetSkinIndex("UPDOWNBTN") >= 0 ? String("UPDOWNBTN") : String("BUTTON");
}

// Brings the adapter into line with the up-down window that the native tab control creates by
// itself when the tabs don't fit. It is called after events that may have created, replaced or
// removed that window, and repeated calls do no harm when nothing changed.
void TvPageControl::CheckUpDown() {
    if (InState(this, csLoading) || ControlState().Contains(TControlStateItem::csCreating)) return;
    if (!skinData_->Skinned()) {
        delete spinAdapter_;
        spinAdapter_ = nullptr;
        return;
    }
    if (!HandleAllocated()) return;
    HWND scroller = FindWindowEx(Handle(), nullptr, UPDOWN_CLASS, nullptr);
    if (!scroller) return;
    if (!showUpDown_) {
        DestroyWindow(scroller);
        return;
    }
    // A different handle means the native control has made a new scroller, so the adapter still
    // bound to the old window is dropped and a new one is made below.
    if (spinAdapter_ && spinAdapter_->FHandle != scroller) {
        delete spinAdapter_;
        spinAdapter_ = nullptr;
    }
    if (!spinAdapter_) {
        spinAdapter_ = new TvnSpinWnd(scroller, nullptr, skinData_->GetSkinManager(), SpinSection(), true);
        InitCtrlData(scroller, spinAdapter_->FParentHandle, spinAdapter_->FWindowRect, spinAdapter_->FParentRect,
                     spinAdapter_->FWindowSize, spinAdapter_->FWindowPos);
    }
}

void TvPageControl::SetShowUpDown(bool value) {
    showUpDown_ = value;
    if (value) {
        // Recreating the window lets the native control make its scroller again, since the earlier
        // one was destroyed and not just hidden.
        if (!InState(this, csLoading)) RecreateWnd();
        return;
    }
    HWND scroller = nullptr;
    if (spinAdapter_) {
        // The handle is read before the adapter is deleted, because the window still has to be
        // destroyed afterwards. Without an adapter the scroller is looked up by its class.
        scroller = spinAdapter_->FHandle;
        delete spinAdapter_;
        spinAdapter_ = nullptr;
    } else if (HandleAllocated()) {
        scroller = FindWindowEx(Handle(), nullptr, UPDOWN_CLASS, nullptr);
    }
    if (scroller) DestroyWindow(scroller);
}

// ---- Closing pages ----------------------------------------------------------------------------

void TvPageControl::CloseClick(TObject* sender) {
    auto* button = dynamic_cast<TvTabBtn*>(sender);
    TvTabSheet* sheet = button ? button->TabSheet : nullptr;
    if (!sheet) return;
    bool canClose = true;
    TvnCloseAction action = vnaFree;
    if (OnCloseBtnClick) OnCloseBtnClick(this, sheet->TabIndex(), canClose, action);
    if (!canClose) return;
    // Read before the page goes, because removing a page may change the active index.
    const int active = ActivePageIndex();
    if (action == vnaFree) {
        // The link is cut before the sheet is freed, so the button doesn't keep a pointer to a
        // dead sheet.
        button->TabSheet = nullptr;
        sheet->Free();
    } else {
        sheet->SetTabVisible(false);
    }
    if (active < PageCount() && active != 0) SetActivePageIndex(active);
    button->SetVisible(false);
    if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// ---- TvTabBtn ---------------------------------------------------------------------------------

TvTabBtn::TvTabBtn(TComponent* owner) : TvSpeedButton(owner) {
    SetFlat(true);
    UpdateGlyph();
}

void TvTabBtn::UpdateGlyph() {
    SetCaption("X");
    TFontStyles style;
    style.Include(fsBold);
    Font()->SetStyle(style);
    Font()->SetColor(RGB(255, 0, 0));
}

void TvTabBtn::Paint() { TvSpeedButton::Paint(); }

bool TvPageControl::closeButtonRect(int pageIndex, TRect& r) {
    TvTabSheet* sheet = Pages(pageIndex);
    if (!sheet) return false;
    TvnTabData data;
    // The state numbers are shared with RepaintTab: 2 stands for the active page or a pressed tab,
    // 1 for a tab under the mouse and 0 for one at rest.
    const int state = sheet == ActivePage() ? 2 : 1;
    InitTabContentData(Canvas(), sheet, data, IsSpecialTab(pageIndex), state, TabRect(sheet->TabIndex()));
    // The layout is computed for its rectangle only. An empty one means that the tab has no close
    // button, which the result reports as false.
    r = data.CloseBtnRect;
    return !r.IsEmpty();
}

// Called by mouseMessage for both halves of a click. The press only records the button and
// repaints; the release does the closing, provided that the press is still remembered.
void TvPageControl::closeButtonClick(int pageIndex, bool down) {
    TvTabSheet* sheet = Pages(pageIndex);
    const int state = sheet == ActivePage() ? 2 : 1;
    if (down) {
        pressedBtnIndex_ = pageIndex;
        CloseBtnPressed = true;
        RepaintTab(pageIndex, state, nullptr);
        return;
    }
    // A release without a remembered press, for example after the mouse has left the control in
    // between, just repaints the tab.
    if (!CloseBtnPressed) {
        RepaintTab(pageIndex, state, nullptr);
        return;
    }
    bool canClose = true;
    TvnCloseAction action = vnaFree;
    if (OnCloseBtnClick) OnCloseBtnClick(this, pageIndex, canClose, action);
    // The index is tested again because the event handler may have removed pages itself.
    if (canClose && pageIndex < PageCount()) {
        const int active = ActivePageIndex();
        Perform(WM_SETREDRAW, 0, 0);
        if (action == vnaFree)
            Pages(pageIndex)->Free();
        else
            Pages(pageIndex)->SetTabVisible(false);
        if (active >= 0 && PageCount() > 0) {
            // The old index is cut to the pages left: with three pages and the last one active,
            // freeing it gives min(2, 1) = 1.
            SetActivePage(Pages(std::min(active, PageCount() - 1)));
            // Raised by hand, because the native tab control sends no TCN_SELCHANGE for a
            // selection made by the program.
            if (OnChange) OnChange(this);
        }
        // Drawing was off during removal and reselection, so the cache is marked dirty and the
        // whole control is redrawn once.
        Perform(WM_SETREDRAW, 1, 0);
        skinData_->BackgroundDirty = true;
        RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
    } else {
        RepaintTab(pageIndex, state, nullptr);
    }
    CloseBtnPressed = false;
    pressedBtnIndex_ = -1;
}

// ---- Menu tabs --------------------------------------------------------------------------------

void TvPageControl::tabMenuClick(int pageIndex, bool down) {
    TvTabSheet* sheet = Pages(pageIndex);
    if (down && sheet->TabMenu()) {
        // Popup returns only when the menu has closed, so droppedTab_ marks the tab for as long as
        // the menu is open. WM_MOUSELEAVE and WM_NCPAINT look at it meanwhile.
        droppedTab_ = pageIndex;
        RepaintTab(pageIndex, 2, nullptr);
        TempControl = this;
        sheet->TabMenu()->SetPopupComponent(this);
        const TRect r = TabRect(sheet->TabIndex());
        // The menu opens beside a tab with vertical captions and below one with horizontal
        // captions. Popup needs the point in screen coordinates.
        TPoint p = verticalCaptions() ? TPoint{r.Right, r.Top} : TPoint{r.Left, r.Bottom};
        p = ClientToScreen(p);
        sheet->TabMenu()->Popup(p.X, p.Y);
        sheet->TabMenu()->SetPopupComponent(nullptr);
        TempControl = nullptr;
    }
    // Reached for the release and for a tab without a menu as well, so the pressed look is taken
    // back in those cases too.
    droppedTab_ = -1;
    curItem_ = -1;
    RepaintTab(pageIndex, 1, nullptr);
    skinData_->PaintSuspended = false;
    if (HandleAllocated()) {
        RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
        Perform(WM_NCPAINT, 0, 0);
    }
}

// ---- Window procedure -------------------------------------------------------------------------

void TvPageControl::repaintHotTab(int pageIndex, bool specialInvalidate) {
    TvTabSheet* sheet = Pages(pageIndex);
    if (!sheet) return;
    if (sheet == ActivePage()) {
        RepaintTab(pageIndex, 2, nullptr);
    } else if (sheet->TabType() == ttTab) {
        RepaintTab(pageIndex, 0, nullptr);
    } else if (specialInvalidate && HandleAllocated()) {
        // The smaller special tab leaves the strip around it to be restored as well.
        RECT r = TabRect(sheet->TabIndex());
        RedrawWindow(Handle(), &r, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
}

// Returns true when the message is finished, and WndProc then stops. False lets it go on to
// keyMessage, the skin code and the native control, which is how an ordinary click gets to select
// a page.
bool TvPageControl::mouseMessage(TMessage& message) {
    switch (message.Msg) {
    case WM_MOUSEMOVE: {
        if (DefaultManager && !InState(DefaultManager, csDesigning)) DefaultManager->SetActiveControl(Handle());
        const TPoint p = mousePoint(message);
        const int i = GetTabUnderMouse(p);
        if (i >= 0 && Pages(i)->Enabled()) {
            // The native control is served here because the branch returns true and WndProc won't
            // pass the message on.
            host(message);
            MSG pending;
            // Windows keeps producing WM_PAINT while the update region isn't validated, and
            // removing the message doesn't validate it. The limit of 100 keeps the loop from
            // running without end.
            for (int n = 0; n < 100 && PeekMessage(&pending, Handle(), WM_PAINT, WM_PAINT, PM_REMOVE); ++n) {
            }
            // Taken before the messages run, because afterwards the control itself may be gone and
            // its members can't be asked.
            const TvLifeMark::Watch watch = life_.Take();
            Application->ProcessMessages();
            // A message run here may have freed the control or some of its pages.
            if (!watch.Alive() || i >= PageCount()) return true;
            // Fetched only now, since a sheet pointer from before ProcessMessages could point to a
            // freed page.
            TvTabSheet* sheet = Pages(i);
            if (showCloseBtns_ && sheet->TabType() == ttTab) {
                TRect button;
                const int state = sheet == ActivePage() ? 2 : 1;
                if (closeButtonRect(i, button) && button.Contains(p)) {
                    // The mouse is still over the same button, so there is nothing to repaint.
                    if (hoveredBtnIndex_ == i) return true;
                    if (hoveredBtnIndex_ != -1) RepaintTab(hoveredBtnIndex_, 0, nullptr);
                    hoveredBtnIndex_ = i;
                    RepaintTab(i, state, nullptr);
                    return true;
                }
                // Over the tab but off its button: the button loses its hot look, and a press
                // begun on it is forgotten.
                if (hoveredBtnIndex_ != -1) {
                    hoveredBtnIndex_ = -1;
                    pressedBtnIndex_ = -1;
                    RepaintTab(i, state, nullptr);
                }
            }
            // Movement within one tab ends here, so the enter and leave events come only when the
            // tab changes.
            if (curItem_ == i) return true;
            if (curItem_ >= 0 && curItem_ < PageCount()) {
                if (OnTabMouseLeave) OnTabMouseLeave(this, curItem_);
                TvTabSheet* old = Pages(curItem_);
                const int oldIndex = curItem_;
                if (old == ActivePage()) {
                    RepaintTab(oldIndex, 2, nullptr);
                } else if (old->TabType() == ttTab) {
                    RepaintTab(oldIndex, 0, nullptr);
                    curItem_ = i;
                } else {
                    // The index moves on before the repaint, because repaintHotTab redraws a
                    // special tab at once and code run by that redraw should see the new state.
                    curItem_ = sheet == ActivePage() ? -1 : i;
                    repaintHotTab(oldIndex, true);
                }
            }
            if (OnTabMouseEnter) OnTabMouseEnter(this, i);
            curItem_ = i;
            if (sheet != ActivePage()) RepaintTab(i, 1, nullptr);
            return true;
        }
        // The mouse is over no tab or over a disabled page, so the hover and press marks are
        // dropped and the last hot tab is painted at rest.
        hoveredBtnIndex_ = pressedBtnIndex_ = -1;
        if (curItem_ != -1) {
            const int old = curItem_;
            curItem_ = -1;
            if (old < PageCount()) RepaintTab(old, Pages(old) == ActivePage() ? 2 : 0, nullptr);
            CloseBtnPressed = false;
        }
        return true;
    }
    case WM_MOUSELEAVE:
    case CM_MOUSELEAVE: {
        pressedBtnIndex_ = -1;
        CloseBtnPressed = false;
        const bool valid = curItem_ >= 0 && curItem_ < PageCount();
        if (valid && OnTabMouseLeave) OnTabMouseLeave(this, curItem_);
        // While a tab menu is open the tab keeps its pressed look, although the mouse has left for
        // the menu.
        if (valid && droppedTab_ == -1) {
            const int old = curItem_;
            TvTabSheet* sheet = Pages(old);
            if (sheet == ActivePage() || sheet->TabType() == ttTab) {
                repaintHotTab(old, false);
            } else {
                curItem_ = -1;
                repaintHotTab(old, true);
            }
            if (!skinData_->Skinned()) host(message);
        } else {
            host(message);
        }
        // The indexes are reset last, since the repainting above still needs to know which tab was
        // hot.
        pressedBtnIndex_ = hoveredBtnIndex_ = curItem_ = -1;
        return true;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
        if (!Enabled()) return true;
        const int i = GetTabUnderMouse(mousePoint(message));
        // Outside the tabs the click belongs to the native control.
        if (i < 0) return false;
        TvTabSheet* sheet = Pages(i);
        if (!accessibleDisabledPages_ && !sheet->Enabled()) return true;
        const bool down = message.Msg == WM_LBUTTONDOWN;
        switch (sheet->TabType()) {
        case ttButton:
            if (down) {
                // Suspended only around this one repaint and released right after it, so later
                // painting isn't held back.
                skinData_->PaintSuspended = true;
                RepaintTab(i, 2, nullptr);
                skinData_->PaintSuspended = false;
            } else {
                RepaintTab(i, 1, nullptr);
                if (sheet->OnClickBtn) sheet->OnClickBtn(sheet);
            }
            // The native control doesn't see clicks on button tabs, so they can't become the
            // selected tab.
            return true;
        case ttMenu: tabMenuClick(i, down); return true;
        case ttTab:
            if (showCloseBtns_ && sheet->UseCloseBtn()) {
                TRect button;
                // The button is tested before the selection, so a click on it closes the page
                // without first making it active.
                if (closeButtonRect(i, button) && button.Contains(mousePoint(message))) {
                    closeButtonClick(i, down);
                    return true;
                }
                if (!CanSelectPage(sheet)) return true;
                if (!down) pressedBtnIndex_ = -1;
                return false;
            }
            // A refused page is reported as handled, which keeps the click from the native control
            // and so stops the page change.
            return !CanSelectPage(sheet);
        }
        return false;
    }
    default: return false;
    }
}

// Doesn't change pages itself. It works out which page the key leads to and swallows the key when
// that page can't be selected; otherwise the native handling makes the change.
bool TvPageControl::keyMessage(TMessage& message) {
    TvTabSheet* active = ActivePage();
    if (!active) return false;
    if (message.Msg == WM_KEYDOWN && (message.WParam == VK_LEFT || message.WParam == VK_RIGHT)) {
        const int step = message.WParam == VK_LEFT ? -1 : 1;
        TvTabSheet* target = nullptr;
        // Pages with hidden tabs are skipped. Past either end the target stays null, CanSelectPage
        // says no, and the key is swallowed.
        for (int i = active->PageIndex() + step; i >= 0 && i < PageCount(); i += step)
            if (Pages(i)->TabVisible()) {
                target = Pages(i);
                break;
            }
        return !CanSelectPage(target);
    }
    if (message.Msg == CM_DIALOGKEY && message.WParam == VK_TAB && (GetKeyState(VK_CONTROL) & 0x8000)) {
        // Ctrl+Tab starts over at the front: with three pages and page 2 active the search begins
        // at 0.
        const int first = active->PageIndex() == PageCount() - 1 ? 0 : active->PageIndex() + 1;
        TvTabSheet* target = nullptr;
        for (int i = first; i < PageCount(); ++i)
            if (Pages(i)->TabVisible()) {
                target = Pages(i);
                break;
            }
        return !CanSelectPage(target);
    }
    return false;
}

// True ends the message, false lets WndProc carry on with it. LParam carries the address of the
// manager that sent a skin change, so a control bound to another manager can tell that the change
// isn't meant for it.
bool TvPageControl::skinCommand(TMessage& message) {
    const bool ownManager = message.LParam == reinterpret_cast<LPARAM>(skinData_->GetSkinManager());
    auto redrawShown = [this] {
        if (HandleAllocated() && Showing() && !InState(this, csLoading) && !InState(this, csDestroying))
            RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
    };
    switch (HIWORD(message.WParam)) {
    case SCMD_NEWSKIN:
        if (!ownManager) return false;
        SkinBroadCast(this, message);
        // The control takes over the new skin before the button data and the layout are worked out
        // from it.
        CommonWndProc(message, skinData_);
        UpdateBtnData();
        if (!InState(this, csLoading) && HandleAllocated()) SendMessage(Handle(), WM_SIZE, 0, 0);
        return true;
    case SCMD_REMOVESKIN:
        if (ownManager) {
            CommonWndProc(message, skinData_);
            // With the skin gone, CheckUpDown deletes the scroller's adapter.
            CheckUpDown();
            UpdateBtnData();
        }
        // Passed on even if the command came from another manager, since child controls may be
        // bound to that one.
        SkinBroadCast(this, message);
        redrawShown();
        return false;
    case SCMD_REFRESH:
        if (!ownManager) return false;
        CommonWndProc(message, skinData_);
        UpdateBtnData();
        redrawShown();
        if (ActivePage()) AddToAdapter(ActivePage());
        CheckUpDown();
        // The scroller is a window of its own, so the command is forwarded to it after CheckUpDown
        // has made sure that the adapter is current.
        if (spinAdapter_) SendMessage(spinAdapter_->FHandle, message.Msg, message.WParam, message.LParam);
        SkinBroadCast(this, message);
        return true;
    case SCMD_PARENTUPDATED:
        // Painting had been put off until the parent was ready. It is made up for now, and the
        // active page gets the same news for its own children.
        if (skinData_->PaintSuspended) {
            skinData_->PaintSuspended = false;
            if (HandleAllocated())
                RedrawWindow(Handle(), nullptr, nullptr,
                             RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
            if (ActivePage()) SendAMessage(ActivePage(), SCMD_PARENTUPDATED);
        }
        return false;
    case SCMD_ISWAITING: message.Result = skinData_->PaintSuspended ? 1 : 0; return true;
    case SCMD_PREPARECACHE: return false;
    case SCMD_MOUSELEAVE: Perform(WM_MOUSELEAVE, 0, 0); return true;
    case SCMD_ENDUPDATE:
        if (!skinData_->PaintSuspended && HandleAllocated()) {
            RedrawWindow(Handle(), nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
            SetParentUpdated(this);
        }
        return false;
    case SCMD_CACHESTATE:
        // LParam 1 asks for the state to be worked out again, here and in the controls of the
        // active page; any other value only reads it.
        if (message.LParam == 1) {
            if (Parent() && Parent()->HandleAllocated()) {
                UpdateSkinState(skinData_, false);
                if (TvTabSheet* active = ActivePage())
                    for (int i = 0; i < active->ControlCount(); ++i)
                        SendAMessage(active->Controls(i), SCMD_CACHESTATE, 1);
            }
        } else {
            message.Result = skinData_->CacheState;
        }
        return true;
    case SCMD_GETAPPLICATION: message.Result = reinterpret_cast<LRESULT>(Application); return true;
    default: return CommonMessage(message, skinData_);
    }
}

void TvPageControl::notifyChange(TMessage& message) {
    const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
    TvSkinManager* manager = skinData_->GetSkinManager();
    const bool animate = manager && manager->AnimEffects()->PageChange()->Active && !InState(this, csDesigning);
    if (header->code == TCN_SELCHANGING) {
        // The picture of the old page has to be taken before the native control handles the
        // change.
        if (animate) PrepareForAnimation(this);
        host(message);
        // Result 0 allows the change, and a prepared animation then waits for TCN_SELCHANGE.
        // Otherwise redrawing is switched on here and any animation window is removed, because a
        // refused change brings no second notification.
        if (message.Result == 0 && ow) return;
        SendMessage(Handle(), WM_SETREDRAW, 1, 0);
        if (ow) {
            ow->Free();
            ow = nullptr;
            AnimBmp.reset();
        }
        SendMessage(Handle(), WM_MOUSEMOVE, 0, 0);
        return;
    }
    if (header->code == TCN_SELCHANGE) {
        host(message);
        // The new page is already selected below the animation window, so the fade leads over to
        // it, and the page is repainted afterwards.
        if (animate && ow) {
            AnimShowControl(this, manager->AnimEffects()->PageChange()->Time, 255, atFading);
            if (TvTabSheet* active = ActivePage(); active && active->HandleAllocated())
                RedrawWindow(active->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        }
        return;
    }
    host(message);
}

// Handles messages that need skin work around the native handling. True means finished; a case
// that returns false still goes to the native control through WndProc.
bool TvPageControl::skinnedCommonPath(TMessage& message) {
    switch (message.Msg) {
    case WM_ERASEBKGND:
        if (!InAnimationProcess && (skinData_->CacheState & csfNoOwnCache)) AcPaint(message);
        // Result 1 tells Windows that the background is done, so it isn't filled before WM_PAINT
        // draws from the cache.
        message.Result = 1;
        return true;
    case WM_STYLECHANGING:
    case WM_STYLECHANGED:
        if (!InState(this, csLoading)) skinData_->BackgroundDirty = true;
        return false;
    case WM_NCPAINT: {
        if (InAnimationProcess) return true;
        if (!IsCached(skinData_) && droppedTab_ == -1) return true;
        TvTabSheet* active = ActivePage();
        skinData_->PaintSuspended = skinData_->GetUpdating();
        if (active && !skinData_->PaintSuspended) {
            HDC dc = GetDC(Handle());
            const int saved = SaveDC(dc);
            const TRect tabs = TabsRect();
            // Strip, active page and active tab are cut out of the clip region, so the copy below
            // fills only the rest of the card and doesn't flicker over them. RestoreDC takes the
            // clipping back.
            ExcludeClipRect(dc, tabs.Left, tabs.Top, tabs.Right, tabs.Bottom);
            const TRect bounds = active->BoundsRect();
            ExcludeClipRect(dc, bounds.Left, bounds.Top, bounds.Right, bounds.Bottom);
            const TRect tab = SkinTabRect(active->TabIndex(), true);
            ExcludeClipRect(dc, tab.Left, tab.Top, tab.Right, tab.Bottom);
            CopyWinControlCache(this, skinData_, TRect{0, 0, Width(), Height()}, TRect{0, 0, Width(), Height()}, dc,
                                false);
            RestoreDC(dc, saved);
            ReleaseDC(Handle(), dc);
        }
        if (spinAdapter_) RedrawWindow(spinAdapter_->FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME);
        message.Result = 0;
        return false;
    }
    case WM_HSCROLL:
        if (InState(this, csLoading)) return false;
        // Scrolling moves the tabs, so the cached picture of the strip is out of date.
        skinData_->BackgroundDirty = true;
        host(message);
        RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
        return true;
    case WM_PARENTNOTIFY: {
        const WORD event = LOWORD(message.WParam);
        if ((event != WM_CREATE && event != WM_DESTROY) || InState(this, csDesigning) || InState(this, csLoading))
            return false;
        // Counted before the native handling, so that the comparison below shows whether a page
        // was added or removed.
        const int pages = PageCount();
        host(message);
        TvSkinManager* manager = skinData_->GetSkinManager();
        if (event == WM_CREATE && manager && manager->SkinningRules().Contains(srThirdParty) && pages != PageCount())
            AddToAdapter(this);
        // The scroller is itself a child window, so its creation or destruction shows up in this
        // notification.
        CheckUpDown();
        return true;
    }
    case WM_PRINT: {
        CheckUpDown();
        skinData_->PaintSuspended = false;
        AcPaint(message);
        if (spinAdapter_ && IsWindowVisible(spinAdapter_->FHandle)) {
            HDC dc = reinterpret_cast<HDC>(message.WParam);
            RECT r;
            GetWindowRect(spinAdapter_->FHandle, &r);
            TPoint at = ScreenToClient(r.TopLeft());
            const int saved = SaveDC(dc);
            // The scroller is a separate window and isn't part of the control's own picture.
            // Moving the origin to its place, say 200, 2 in the control, lets it paint from its
            // own 0, 0 into the target.
            OffsetViewportOrgEx(dc, at.X, at.Y, nullptr);
            SendMessage(spinAdapter_->FHandle, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
            RestoreDC(dc, saved);
        }
        return true;
    }
    case CM_CONTROLLISTCHANGE: {
        const int pages = PageCount();
        host(message);
        if (pages != PageCount()) {
            CheckUpDown();
            TvSkinManager* manager = skinData_->GetSkinManager();
            if (manager && manager->SkinningRules().Contains(srThirdParty)) AddToAdapter(this);
        }
        return true;
    }
    default: return false;
    }
}

// Follow-up work that has to see the result of the native handling. Messages that WndProc finished
// earlier don't get here.
void TvPageControl::afterHost(TMessage& message) {
    switch (message.Msg) {
    case WM_CREATE:
        if (!HandleAllocated()) return;
        UpdateBtnData();
        SendMessage(Handle(), WM_SIZE, 0, 0);
        CheckUpDown();
        return;
    case WM_STYLECHANGED:
        if (skinData_->Skinned() && !InState(this, csLoading)) {
            UpdateBtnData();
            CheckUpDown();
        }
        return;
    case TCM_DELETEITEM:
        if (skinData_->Skinned() && !skinData_->PaintSuspended) skinData_->BackgroundDirty = true;
        return;
    case CM_ENABLEDCHANGED:
        if (!InState(this, csDestroying) && !InState(this, csLoading)) skinData_->Invalidate();
        return;
    case TCM_SETIMAGELIST:
        // New images can change the size of the tabs, so the layout is run again before the
        // scroller is checked.
        if (HandleAllocated()) Perform(WM_SIZE, 0, 0);
        CheckUpDown();
        return;
    // Reached when the program selects a tab, where no notification would trigger the repaint.
    case TCM_SETCURSEL:
        if (!HandleAllocated()) return;
        if (skinData_->Skinned()) {
            skinData_->BackgroundDirty = true;
            RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
            if (!skinData_->PaintSuspended) SetParentUpdated(this);
        } else {
            RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
        }
        return;
    case WM_LBUTTONDBLCLK:
        if (curItem_ >= 0 && curItem_ < PageCount() &&
            (Style() != tsTabs || Pages(curItem_)->TabType() == ttButton))
            RepaintTab(curItem_, 2, nullptr);
        return;
    case CM_DIALOGCHAR:
        if (skinData_->Skinned() && HandleAllocated()) {
            skinData_->BackgroundDirty = true;
            RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
            SetParentUpdated(this);
        }
        return;
    default: return;
    }
}

// The order matters: skin commands, hints, painting and notifications are tried first, then mouse
// and keys, then the common skin code. What is left goes to the native control and finally to
// afterHost.
void TvPageControl::WndProc(TMessage& message) {
    const bool designing = InState(this, csDesigning);
    // Skin commands.
    if (SM_SKINCMD != 0 && message.Msg == SM_SKINCMD && skinData_) {
        if (skinCommand(message)) return;
    } else if (message.Msg == CM_HINTSHOW) {
        // The hint's cursor point is on the screen.
        auto* info = reinterpret_cast<THintInfo*>(message.LParam);
        const int i = info ? GetTabUnderMouse(ScreenToClient(info->CursorPos)) : -1;
        if (i >= 0) {
            const TPoint screen = info->CursorPos;
            // The hint starts half a cursor size right of and below the pointer: with a 32 by 32
            // cursor at 100, 100 it is placed at 116, 116.
            info->HintPos = TPoint{screen.X + GetSystemMetrics(SM_CXCURSOR) / 2, screen.Y + GetSystemMetrics(SM_CYCURSOR) / 2};
            info->HintStr = Pages(i)->Hint();
            message.Result = 0;
            return;
        }
    } else if (message.Msg == WM_PAINT) {
        if (Visible() || designing) {
            PAINTSTRUCT ps;
            // BeginPaint and EndPaint run even when nothing is drawn, as during an animation.
            // Without them the update region would stay and Windows would send WM_PAINT again and
            // again.
            HDC dc = BeginPaint(Handle(), &ps);
            TMessage paint{WM_PAINT, reinterpret_cast<WPARAM>(dc), 0, 0};
            if (skinData_->Skinned()) {
                if (IsCached(skinData_) && !InAnimationProcess) AcPaint(paint);
            } else {
                StdPaint(paint);
            }
            EndPaint(Handle(), &ps);
            message.Result = 0;
            return;
        }
    } else if (message.Msg == CN_NOTIFY && skinData_->Skinned()) {
        notifyChange(message);
        return;
    } else if (!designing && (mouseMessage(message) || keyMessage(message))) {
        return;
    }
    if (skinData_->Skinned(true) && !designing) {
        if (message.Msg == WM_SETFOCUS || message.Msg == WM_KILLFOCUS) {
            // The focus is visible on the active tab, so the cache is marked stale and just that
            // tab is repainted after the native handling.
            skinData_->BackgroundDirty = true;
            host(message);
            if (TvTabSheet* active = ActivePage()) RepaintTab(active->PageIndex(), 2, nullptr);
            return;
        }
    }
    if (message.Msg == TCM_INSERTITEM && skinData_->Skinned(true)) skinData_->BackgroundDirty = true;
    if (skinData_->Skinned()) {
        if (CommonWndProc(message, skinData_)) return;
        if (skinnedCommonPath(message)) return;
    }
    host(message);
    afterHost(message);
}

void TvPageControl::UpdateActivePage() {
    TPageControl::UpdateActivePage();
    TvSkinManager* manager = skinData_->GetSkinManager();
    if (!skinData_->Skinned() || (manager && manager->AnimEffects()->PageChange()->Active) || skinData_->GetUpdating())
        return;
    // A different number of visible tabs shifts the others, so the whole control is painted.
    // Otherwise drawing the strip directly is enough.
    if (VisibleTabsCount() != lastVisibleTabs_) {
        Perform(WM_PAINT, 0, 0);
        if (ActivePage()) ActivePage()->Repaint();
        return;
    }
    TvTabSheet* active = ActivePage();
    if (!active || !HandleAllocated()) {
        skinData_->Invalidate();
        return;
    }
    HDC dc = GetDC(Handle());
    const int saved = SaveDC(dc);
    skinData_->BackgroundDirty = true;
    RepaintTabs(dc, active->PageIndex());
    // The active tab is drawn last, over the strip that RepaintTabs has just painted.
    DrawSkinTab(active->PageIndex(), 2, dc);
    RestoreDC(dc, saved);
    ReleaseDC(Handle(), dc);
}

// ---- Docking ----------------------------------------------------------------------------------

void TvPageControl::DockClient(TControl* client) {
    for (int i = 0; i < PageCount(); ++i)
        if (client->Parent() == TPageControl::Pages(i)) {
            // A client that already sits on a page gets no new one; its page just moves to the
            // end.
            TPageControl::Pages(i)->SetPageIndex(PageCount() - 1);
            return;
        }
    // The new sheet is handed over through dockSheet_: the base DockClient calls DoAddDockClient,
    // which makes it the client's parent.
    dockSheet_ = new TvTabSheet(this);
    try {
        if (auto* form = dynamic_cast<TCustomForm*>(client)) dockSheet_->SetCaption(form->Caption());
        dockSheet_->SetPageControl(this);
        TPageControl::DockClient(client);
    } catch (...) {
        // If docking fails the half-made page is removed and the member cleared, so a later
        // docking can't pick up a freed sheet.
        dockSheet_->Free();
        dockSheet_ = nullptr;
        throw;
    }
    TvTabSheet* sheet = dockSheet_;
    dockSheet_ = nullptr;
    sheet->SetTabVisible(client->Visible());
    if (client->Visible()) SetActivePage(sheet);
    client->SetAlign(alClient);
}

void TvPageControl::DoAddDockClient(TControl* client) {
    if (dockSheet_)
        client->SetParent(dockSheet_);
    else
        TPageControl::DoAddDockClient(client);
}

// ---- TvTabSheet -------------------------------------------------------------------------------

TvTabSheet::TvTabSheet(TComponent* owner) : TTabSheet(owner), skinData_(new TvTabSkinData) {}

TvTabSheet::~TvTabSheet() { delete skinData_; }

TvPageControl* TvTabSheet::PageControl() const { return dynamic_cast<TvPageControl*>(TTabSheet::PageControl()); }

void TvTabSheet::CreateParams(TCreateParams& params) {
    TTabSheet::CreateParams(params);
    // Without these class styles a change of size doesn't invalidate the whole page, which would
    // make it flicker.
    params.WindowClass.style &= ~(CS_VREDRAW | CS_HREDRAW);
}

void TvTabSheet::Notification(TComponent* component, TOperation operation) {
    TTabSheet::Notification(component, operation);
    if (operation == opRemove && component == tabMenu_) tabMenu_ = nullptr;
}

void TvTabSheet::SetButtonSkin(const String& value) {
    if (value == buttonSkin_) return;
    buttonSkin_ = value;
    if (TvPageControl* control = PageControl()) control->SkinData()->Invalidate();
}

void TvTabSheet::SetTabMenu(TPopupMenu* value) {
    if (value == tabMenu_) return;
    // The notifications are moved along with the pointer, so that Notification clears tabMenu_
    // when the menu is freed by someone else.
    if (tabMenu_) tabMenu_->RemoveFreeNotification(this);
    tabMenu_ = value;
    if (tabMenu_) tabMenu_->FreeNotification(this);
}

void TvTabSheet::SetTabSkin(const String& value) {
    if (value == tabSkin_) return;
    tabSkin_ = value;
    TvPageControl* control = PageControl();
    if (!control || InState(control, csLoading) || !(Visible() || InState(this, csDesigning))) return;
    control->SkinData()->BackgroundDirty = true;
    if (control->HandleAllocated())
        RedrawWindow(control->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

void TvTabSheet::SetUseCloseBtn(bool value) {
    if (value == useCloseBtn_) return;
    useCloseBtn_ = value;
    TvPageControl* control = PageControl();
    if (!control || InState(control, csLoading)) return;
    control->RepaintTab(PageIndex(), control->ActivePage() == this ? 2 : 0, nullptr);
}

void TvTabSheet::SetTabType(TvnTabType value) {
    if (value == tabType_) return;
    tabType_ = value;
    // A default section is filled in only when none was chosen, so a custom one survives the
    // change to a button or menu tab. Going back to an ordinary tab clears the section.
    if (tabSkin_.empty()) {
        if (value == ttButton) tabSkin_ = "SPEEDBUTTON";
        if (value == ttMenu) tabSkin_ = "MENUBTN";
    } else if (value == ttTab) {
        tabSkin_.clear();
    }
    TvPageControl* control = PageControl();
    if (!control) return;
    control->UpdateBtnData();
    Perform(CM_TEXTCHANGED, 0, 0);
    // If the page that just became a button or menu tab was active, the selection moves on to an
    // ordinary page.
    if (TvTabSheet* active = control->ActivePage())
        control->hostSetActivePage(control->CheckActiveTab(active->PageIndex()));
}

// p belongs to the page control, because a sheet is painted out of that control's cache. The first
// group of commands works without a skin; the second needs one.
bool TvTabSheet::skinCommand(TMessage& message, TvCommonData* p) {
    const bool pSkinned = p->Skinned();
    const bool fromManager = message.LParam == reinterpret_cast<LPARAM>(p->GetSkinManager());
    switch (HIWORD(message.WParam)) {
    case SCMD_NEWSKIN: SkinBroadCast(this, message); return false;
    case SCMD_REMOVESKIN:
        if (fromManager) Repaint();
        SkinBroadCast(this, message);
        return false;
    case SCMD_REFRESH:
        if (fromManager && (Visible() || InState(this, csDesigning))) Repaint();
        SkinBroadCast(this, message);
        return false;
    case SCMD_PARENTUPDATED:
        if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
        SetParentUpdated(this);
        return true;
    case SCMD_ISSKINNED: message.Result = 1; return true;
    case SCMD_GETAPPLICATION: message.Result = reinterpret_cast<LRESULT>(Application); return true;
    default: break;
    }
    if (!pSkinned) return false;
    TvPageControl* control = PageControl();
    switch (HIWORD(message.WParam)) {
    case SCMD_ISWAITING: message.Result = p->PaintSuspended ? 1 : 0; return true;
    case SCMD_NEEDSMOVEREPAINT: {
        const TvGeneralData* section = p->SectionData();
        const bool textured = section && section->GradientPercent + section->ImagePercent > 0;
        message.Result = textured || p->RepaintIfMoved() ? 1 : 0;
        return true;
    }
    case SCMD_GETBGCOLOR:
        message.Result = control->HandleAllocated() ? SendAMessage(control->Handle(), SCMD_GETBGCOLOR, 0) : 0;
        return true;
    case SCMD_GETBGINFO: {
        auto* info = reinterpret_cast<TvnBGInfo*>(message.LParam);
        if (!info) return true;
        if (!skinData_->SkinSection().empty()) {
            info->BgKind = btCache;
            info->BgBitmap = p->CacheBitmap;
            info->SourceX = info->SourceY = 0;
        } else {
            InitBGInfo(p, info, 0);
        }
        // The cache covers the whole page control while the asker counts from the sheet. For a
        // sheet at 4, 24 without a border, source 0, 0 becomes 4, 24.
        if (info->BgKind == btCache && !info->DrawRequested) {
            info->SourceX += Left() + BorderWidth();
            info->SourceY += Top() + BorderWidth();
        }
        return true;
    }
    case SCMD_GETSKININDEX: {
        auto* section = reinterpret_cast<TvnSectionInfo*>(message.LParam);
        if (!section) return true;
        // The tab's own section wins if the skin knows it; otherwise the page control's section is
        // reported.
        const int own = skinData_->SkinSection().empty() ? -1 : p->GetSkinManager()->GetSkinIndex(skinData_->SkinSection());
        section->SectionIndex = own >= 0 ? own : p->SectionIndex;
        return true;
    }
    case SCMD_CACHESTATE:
        if (message.LParam == 1) {
            for (int i = 0; i < ControlCount(); ++i) SendAMessage(Controls(i), SCMD_CACHESTATE, 1);
        } else {
            // A state that was not computed yet is worked out first, so the caller gets a valid
            // answer.
            if (p->CacheState & csfNotComputed) UpdateSkinState(p, false);
            message.Result = p->CacheState;
        }
        return true;
    default: return false;
    }
}

void TvTabSheet::WndProc(TMessage& message) {
    TvPageControl* control = PageControl();
    if (!control || !control->SkinData()) {
        TTabSheet::WndProc(message);
        return;
    }
    TvCommonData* p = control->SkinData();
    const bool designing = InState(this, csDesigning);
    if (SM_SKINCMD != 0 && message.Msg == SM_SKINCMD) {
        if (!skinCommand(message, p)) TTabSheet::WndProc(message);
        return;
    }
    if (p->Skinned()) {
        switch (message.Msg) {
        case WM_PAINT:
            if (!(Visible() || designing)) break;
            if (!InState(this, csDestroying) && Parent() && HandleAllocated()) {
                // The drawing is done in WM_ERASEBKGND. Invalidating with the erase flag makes
                // BeginPaint send that message for the whole sheet, and EndPaint then leaves the
                // region validated.
                InvalidateRect(Handle(), nullptr, TRUE);
                PAINTSTRUCT ps;
                BeginPaint(Handle(), &ps);
                EndPaint(Handle(), &ps);
            }
            message.Result = 0;
            return;
        case WM_ERASEBKGND: WMEraseBkGnd(message); return;
        case WM_NCPAINT: WMNCPaint(message); return;
        case WM_MOUSEMOVE:
            if (!designing && DefaultManager && !InState(DefaultManager, csDesigning))
                DefaultManager->SetActiveControl(Handle());
            break;
        case WM_PARENTNOTIFY: {
            const WORD event = LOWORD(message.WParam);
            if ((event != WM_CREATE && event != WM_DESTROY) || designing || InState(this, csLoading)) break;
            TTabSheet::WndProc(message);
            if (event == WM_CREATE) {
                AddToAdapter(this);
                // For a creation LParam holds the handle of the new child, which is asked to work
                // out its cache state after AddToAdapter has run.
                SendAMessage(reinterpret_cast<HWND>(message.LParam), SCMD_CACHESTATE, 1);
            }
            return;
        }
        case WM_PRINT: {
            TMessage erase{WM_ERASEBKGND, message.WParam, 0, 0};
            WMEraseBkGnd(erase);
            message.Result = 0;
            return;
        }
        // The caption is drawn on the tab, so it is the page control's cache that becomes stale.
        case CM_TEXTCHANGED: p->BackgroundDirty = true; break;
        default: break;
        }
    } else if (message.Msg == WM_ERASEBKGND || message.Msg == WM_NCPAINT) {
        if (message.Msg == WM_NCPAINT)
            WMNCPaint(message);
        else
            WMEraseBkGnd(message);
        return;
    }
    TTabSheet::WndProc(message);
    if (!p->Skinned()) return;
    if (message.Msg == CM_VISIBLECHANGED && vn_OptimizeMemory && !InState(this, csDestroying)) {
        if (Visible()) {
            if (HandleAllocated()) SetParentUpdated(Handle());
        } else {
            for (int i = 0; i < ControlCount(); ++i)
                if (auto* child = dynamic_cast<TWinControl*>(Controls(i)); child && child->HandleAllocated())
                    SendAMessage(child->Handle(), SCMD_ENDPARENTUPDATE, 0);
        }
    } else if (message.Msg == CM_ENABLEDCHANGED && !InState(this, csDestroying) && !InState(this, csLoading) &&
               Parent()) {
        // The enabled state shows on the tab, which the page control paints, so the parent is
        // redrawn rather than the sheet.
        if (auto* parent = dynamic_cast<TvPageControl*>(Parent())) parent->SkinData()->BackgroundDirty = true;
        if (Parent()->HandleAllocated())
            RedrawWindow(Parent()->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    }
}

void TvTabSheet::WMEraseBkGnd(TMessage& message) {
    TvPageControl* control = PageControl();
    TvCommonData* p = control ? control->SkinData() : nullptr;
    // The test for control stands before p is used, since p is null without a page control.
    if (InState(this, csDestroying) || !control || InState(control, csDestroying) || !p->Skinned() || !Showing()) {
        TTabSheet::WndProc(message);
        return;
    }
    if (InState(this, csDesigning)) TTabSheet::WndProc(message);
    // While the skin data is updating nothing is drawn, yet the message is reported as done. The
    // picture follows when SCMD_PARENTUPDATED arrives.
    p->PaintSuspended = p->GetUpdating();
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    // In print mode only the print target is drawn to, so an ordinary erase arriving meanwhile is
    // left out.
    if (!dc || ((p->CacheState & csfPrintMode) && dc != p->PrintTarget)) return;
    if (!p->PaintSuspended) {
        // The sheet has no picture of its own: its part of the page control's cache is copied,
        // shifted by its position and border, and the child controls are painted over it.
        CopyWinControlCache(this, p, TRect{Left() + BorderWidth(), Top() + BorderWidth(), 0, 0},
                            TRect{0, 0, Width(), Height()}, dc, false);
        ::PaintControls(dc, this, true, TPoint{0, 0});
    }
    message.Result = 1;
}

void TvTabSheet::WMNCPaint(TMessage& message) {
    // Without a border the sheet has no non-client area to paint.
    if (InState(this, csDestroying) || BorderWidth() == 0 || !Showing() || InAnimationProcess) return;
    TvPageControl* control = PageControl();
    TvCommonData* p = control->SkinData();
    if (p->Skinned()) {
        if (p->GetUpdating()) {
            message.Result = 1;
            return;
        }
        HDC given = reinterpret_cast<HDC>(message.WParam);
        // The print target belongs to the caller and must not be released here; a window DC
        // obtained by this method must be.
        const bool printing = (p->CacheState & csfPrintMode) && given == p->PrintTarget;
        HDC dc = printing ? given : GetWindowDC(Handle());
        BitBltBorder(dc, 0, 0, Width(), Height(), p->CacheBitmap->Canvas()->Handle(), Left(), Top(), BorderWidth());
        if (!printing) ReleaseDC(Handle(), dc);
    } else {
        HDC dc = GetWindowDC(Handle());
        FillDCBorder(dc, TRect{0, 0, Width(), Height()}, BorderWidth(), BorderWidth(), BorderWidth(), BorderWidth(),
                     Color());
        ReleaseDC(Handle(), dc);
    }
    message.Result = 1;
}
