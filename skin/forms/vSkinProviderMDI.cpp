// Multiple documents: the MDI support object of a skinned MDI parent, the maximized child's
// buttons and icon on the parent's skinned menu line, the window menu's list of children, and the
// MDI rules of the form skinner's window procedure.
#include <algorithm>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/win/Gdi.h"
#include "platform/win/Mdi.h"
#include "platform/win/Menu.h"
#include "platform/win/Metrics.h"
#include "platform/win/Resources.h"
#include "skin/adapters/vnMDIWnd.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vSkinMenus.h"
#include "skin/engine/vStyleSimply.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/forms/vMDIForm.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vSysMenu.h"
#include "skin/forms/vnBorderForm.h"
#include "skin/forms/vnDials.h"
#include "skin/forms/vnFormsUtils.h"
#include "skin/graphics/vAlphaGraph.h"

// Keeps a skinned MDI parent and its children in step through two shared pointers:
// MDISkinProvider, set when a parent hooks its client, and MaximizedChildProvider, set when a form
// is maximized or gets an MDI activation message. Messages enter through mdiMessage, which hands a
// child's system commands to mdiChildSysCommand. State changes mark the parent's image and menu
// line as dirty and ask for a frame paint; the paint routines then draw area, icon and buttons
// into CacheBitmap. A command can end a child or the parent while it runs, so several paths ask
// alive() or IsWindow again afterwards.
TvSkinProvider* MaximizedChildProvider = nullptr;
// Computed at a child's WM_CREATE: true when the parent's active child is maximized at that
// moment. While it holds, mdiChildSysCommand answers SC_RESTORE without passing it on.
bool MDIChildMaxAtCreate = false;
// A small cover window over the right end of the parent's menu line, made at WM_ENTERMENULOOP and
// freed at WM_EXITMENULOOP.
TForm* MDIIconsForm = nullptr;

namespace {

// Window-list items of an MDI parent's window menu carry this bit in their Tag.
constexpr int kWindowListTag = 0x200;

// Only the active child counts: a maximized child that is not the active one gives null, as does a
// null parent.
TCustomForm* maximizedActiveChild(TvSkinProvider* parent) {
    TCustomForm* child = parent && parent->Form ? parent->Form->ActiveMDIChild() : nullptr;
    return child && child->WindowState() == wsMaximized ? child : nullptr;
}

// Reads the provider's own state, so the pointer must be null or still point to an object.
bool alive(TvSkinProvider* provider) {
    return provider && !InState(provider, csDestroying) && provider->Form && !InState(provider->Form, csDestroying);
}

// Sent and not posted: the command has run when this returns, and after a close the form may be
// gone, so callers leave it alone afterwards. Asking HandleAllocated first keeps Handle() from
// creating a window just to receive the command.
void sendSysCommand(TCustomForm* form, WPARAM command) {
    if (form && form->HandleAllocated()) SendMessage(form->Handle(), WM_SYSCOMMAND, command, 0);
}

}  // namespace

// ---- The support object ----

TvMDIForm::TvMDIForm(TvSkinProvider* provider) : ownerProvider_(provider), mdiParent_(provider->Form) {
    // ConnectToClient needs a window: RefreshMDIScrolls makes no adapter while the parent has no
    // handle.
    mdiParent_->HandleNeeded();
}

TvMDIForm::~TvMDIForm() { DestroyScrolls(); }

// Does nothing once an adapter exists, so it can be called repeatedly; RefreshMDIScrolls is the
// way to replace an adapter.
void TvMDIForm::ConnectToClient() {
    if (InState(mdiParent_, csDesigning) || clientAdapter_) return;
    RefreshMDIScrolls();
}

// The old adapter goes first, even when the checks then stop a new one, so a parent that lost its
// skin ends with none.
void TvMDIForm::RefreshMDIScrolls() {
    DestroyScrolls();
    TvCommonData* data = ownerProvider_->SkinData();
    if (!data->Skinned() || !mdiParent_->HandleAllocated() || !mdiParent_->ClientHandle()) return;
    clientAdapter_ = new TvnMDIWnd(mdiParent_->ClientHandle(), data->GetSkinManager(), ownerProvider_);
}

// The field is cleared before Free, so that code running during the adapter's destruction finds no
// adapter.
void TvMDIForm::DestroyScrolls() {
    if (TvnMDIWnd* adapter = clientAdapter_) {
        clientAdapter_ = nullptr;
        adapter->Free();
    }
}

void TvMDIForm::UpdateMDIIconItem() { ownerProvider_->RepaintMenu(); }

// The child is looked up at the click, so the command goes to whichever child is active then;
// without one nothing is sent.
void TvMDIForm::commandToActiveChild(unsigned command) { sendSysCommand(mdiParent_->ActiveMDIChild(), command); }
void TvMDIForm::CloseClick(TObject*) { commandToActiveChild(SC_CLOSE); }
void TvMDIForm::MinClick(TObject*) { commandToActiveChild(SC_MINIMIZE); }
void TvMDIForm::RestoreClick(TObject*) { commandToActiveChild(SC_RESTORE); }

// ---- The provider's MDI operations ----

void TvSkinProvider::HookMDI(bool value) {
    // Dropping the support object also frees the client adapter, through its destructor.
    if (!value) {
        mdiSupport_.reset();
        return;
    }
    if (Form->FormStyle() != fsMDIForm || InState(this, csDesigning)) return;
    // A client that does not answer as skinned was made anew: its old adapter is gone.
    if (mdiSupport_ && Form->ClientHandle() && !GetBoolMsg(Form->ClientHandle(), SCMD_ISSKINNED)) mdiSupport_.reset();
    // Still hooked to the present client: a repeated call changes nothing.
    if (mdiSupport_) return;
    MDISkinProvider = this;
    mdiSupport_.reset(new TvMDIForm(this));
    mdiSupport_->ConnectToClient();
}

// Works on MDISkinProvider and not on this object, so a child can call it for its parent. With
// repaint the client is redrawn at once and the border window brought up to date; without it the
// areas are only invalidated and painted when their messages come.
void TvSkinProvider::UpdateMainForm(bool repaint) {
    TvSkinProvider* parent = MDISkinProvider;
    if (!alive(parent) || !parent->Form->HandleAllocated()) return;
    const HWND window = parent->Form->Handle();
    if (!parent->DrawNonClientArea()) {
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME);
        return;
    }
    TvCommonData* data = parent->SkinData();
    // UpdateMDIIconItem sends WM_NCPAINT at once. The update bracket holds the parent's painting
    // until the glows are freed and the line is marked for rebuilding too.
    data->BeginUpdate();
    if (parent->MDISupport()) parent->MDISupport()->UpdateMDIIconItem();
    data->BackgroundDirty = true;
    parent->FreeCaptionGlows();
    parent->menuLineDirty_ = true;
    parent->menuLineCount_ = -1;
    data->EndUpdate(false);
    RedrawWindow(parent->Form->ClientHandle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE | RDW_FRAME | (repaint ? RDW_UPDATENOW : 0));
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
    if (repaint && parent->BorderForm()) parent->BorderForm()->UpdateExBordersPos(true, 255);
}

void TvSkinProvider::OnChildMnuClick(TObject* sender) {
    auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item) return;
    // The Tag is the child's index with the window-list bit added: child 2 carries 0x202 and gives
    // 2 again, which works for indexes below 0x200. The index dates from the opening of the menu,
    // so it is compared with the present count.
    const int index = item->Tag() & ~kWindowListTag;
    if (index < Form->MDIChildCount()) Form->MDIChildren(index)->BringToFront();
}

// The buttons need a menu line to lie on, so a parent without a menu gets none, and neither does a
// child whose border icons leave out the system menu.
bool TvSkinProvider::MDIButtonsNeeded() {
    if (!MaximizedChildProvider || Form->FormStyle() != fsMDIForm || !Form->Menu()) return false;
    TCustomForm* child = maximizedActiveChild(this);
    return child && child->BorderIcons().Contains(biSystemMenu);
}

// One MDI-child button, measured on the MDI close button's image.
int TvSkinProvider::SmallButtonWidth() {
    const TvMaskData* md = maskOf(manager(), MDIBtnClose.MaskIndex);
    if (!md) return 16;
    // A mask with a bitmap of its own is taken as three frames side by side; one lying in a larger
    // picture is divided by its FrameCount.
    return md->ImageBitmap ? SkinDiv(md->ImageBitmap->Width(), 3) : SkinDiv(md->SrcRect.Width(), md->FrameCount);
}

int TvSkinProvider::SmallButtonHeight() {
    const TvMaskData* md = maskOf(manager(), MDIBtnClose.MaskIndex);
    if (!md) return 16;
    // An own bitmap has two rows. Otherwise the rows follow MaskKind: kind 0 means one row, kind 1
    // means two.
    return md->ImageBitmap ? SkinDiv(md->ImageBitmap->Height(), 2) : SkinDiv(md->SrcRect.Height(), md->MaskKind + 1);
}

// Copies the right end of the menu line out of the form image, so the cover shows the buttons as
// they were last painted there. The 60 pixels and SM_CYMENU + 3 are also the size mdiMessage gives
// the cover; the two places must change together.
void TvSkinProvider::MdiIcoFormPaint(TObject* sender) {
    auto* cover = dynamic_cast<TForm*>(sender);
    TBitmap* image = skinData_->CacheBitmap;
    if (!cover || !image) return;
    const TRect shadow = ShadowSize();
    const int height = GetSystemMetrics(SM_CYMENU) + 3;
    BitBlt(cover->Canvas()->Handle(), 0, 0, 60, height, image->Canvas()->Handle(),
           SysBorderWidth(Form->Handle(), BorderForm(), true) + Form->Width() - shadow.Right - 60, CaptionHeight(true) + shadow.Top,
           SRCCOPY);
}

// The "MDIAREA" section where the MDI client lies, beside the form's aligned controls.
void TvSkinProvider::paintMDIArea() {
    TvSkinManager* m = manager();
    TBitmap* image = skinData_->CacheBitmap;
    const int section = m ? m->GetSkinIndex("MDIAREA") : -1;
    if (!image || section < 0) return;
    const TRect shadow = ShadowSize();
    const int b = BorderWidth(true);
    const int menu = MenuPresent() ? GetLinesCount() * MenuHeight() : 0;
    // In image coordinates: shadow, border and the room of the aligned controls come off each
    // side. At the top the caption and the menu lines count as well: two lines of 20 take 40, and
    // one more pixel goes to the extra row that paintMenuLine draws below its lines.
    const TRect r{GetAlignShift(Form, alLeft) + b + shadow.Left,
                  GetAlignShift(Form, alTop) + captionBottom_ + menu + Form->BorderWidth() + (MenuHeight() != 0 ? 1 : 0),
                  image->Width() - b - GetAlignShift(Form, alRight) - shadow.Right,
                  image->Height() - b - GetAlignShift(Form, alBottom) - shadow.Bottom};
    // Aligned controls can take up the whole form and leave no area to paint.
    if (r.Width() <= 0 || r.Height() <= 0) return;
    const TvGeneralData& data = m->SkinSections()[static_cast<std::size_t>(section)];
    // An active form uses state 1, but never a state the section lacks: with a StateCount of 1 the
    // result is min(1, 0) = 0.
    const int st = std::min(FormActive ? 1 : 0, std::max(data.StateCount - 1, 0));
    PaintItem(section, "MDIAREA", MakeCacheInfo(image), true, st, r, r.TopLeft(), image, m);
}

// The buttons of the maximized child at the right end of the last menu line.
void TvSkinProvider::paintMDIButtons() {
    TvSkinManager* m = manager();
    TBitmap* image = skinData_->CacheBitmap;
    if (!m || !image) return;
    const HWND window = Form->Handle();
    const TRect shadow = ShadowSize();
    const int w = SmallButtonWidth(), h = SmallButtonHeight();
    const int lines = std::max(GetLinesCount(), 1);
    // Centred in the last menu line: with a line height of 20, buttons of 16 and two lines, the
    // top lies 2 + 20 pixels below the start of the menu.
    const int y = SysBorderHeight(window, BorderForm(), true) + CaptionHeight(true) + shadow.Top + (MenuHeight() - h) / 2 +
                  (lines - 1) * MenuHeight();
    const int x0 = CaptionWidth() - SysBorderWidth(window, BorderForm(), true) - shadow.Right;
    // Laid out from the right with one pixel between them: for x0 = 500 and w = 16, close spans
    // 483 to 499, restore 466 to 482 and minimize 449 to 465.
    MDIBtnMin.BtnRect = TRect{x0 - 3 * w - 3, y, x0 - 2 * w - 3, y + h};
    MDIBtnMax.BtnRect = TRect{x0 - 2 * w - 2, y, x0 - w - 2, y + h};
    MDIBtnClose.BtnRect = TRect{x0 - w - 1, y, x0 - 1, y + h};
    // Minimize and restore follow the child's system menu and are drawn as unavailable without
    // one; close depends only on the form being active.
    TvSystemMenu* childMenu = MaximizedChildProvider ? MaximizedChildProvider->SkinSysMenu() : nullptr;
    // A button that is not available passes 2 in place of 1 to DrawSkinGlyph. A negative BtnState
    // is drawn as state 0, and a mask the skin does not have draws nothing.
    auto draw = [&](const TvCaptionButton& button, int mask, bool whole) {
        if (const TvMaskData* md = maskOf(m, mask))
            DrawSkinGlyph(image, button.BtnRect.TopLeft(), std::max(button.BtnState, 0), whole ? 1 : 2, *md, MakeCacheInfo(image));
    };
    draw(MDIBtnMin, MDIBtnMin.MaskIndex, FormActive && childMenu && childMenu->EnabledMin());
    int restore = MDIBtnMax.MaskIndex;
    // For a maximized child the middle button means restore, so it takes the skin's SICONNORM
    // image, or MaskNormBtn when the skin has none.
    if (maximizedActiveChild(MDISkinProvider)) {
        restore = m->GetMaskIndex("GLOBALINFO", "SICONNORM");
        if (restore < 0) restore = m->ConstData.MaskNormBtn;
    }
    draw(MDIBtnMax, restore, FormActive && childMenu && childMenu->EnabledRestore());
    draw(MDIBtnClose, MDIBtnClose.MaskIndex, FormActive);
}

// The maximized child's icon at the start of the menu line.
void TvSkinProvider::paintChildIcon() {
    TBitmap* image = skinData_->CacheBitmap;
    TCustomForm* child = maximizedActiveChild(this);
    if (!image || !child) return;
    HICON icon = nullptr;
    // The child's own icon (its window's), else the library's, else the system's.
    if (child->HandleAllocated()) icon = reinterpret_cast<HICON>(SendMessage(child->Handle(), WM_GETICON, ICON_SMALL, 0));
    if (!icon && AppIcon && !AppIcon->Empty()) icon = AppIcon->Handle();
    if (!icon) icon = LoadIcon(nullptr, IDI_APPLICATION);
    // Two pixels less than the line and drawn one pixel down, which leaves one pixel free above
    // and below.
    const int size = MenuHeight() - 2;
    if (!icon || size <= 0) return;
    const TRect shadow = ShadowSize();
    // The icon is not destroyed afterwards: a handle got through WM_GETICON or from LoadIcon with
    // a null instance does not belong to the caller.
    DrawIconEx(image->Canvas()->Handle(), SysBorderWidth(Form->Handle(), BorderForm(), true) + shadow.Left + 1, captionBottom_ + 1,
               icon, size, size, 0, nullptr, DI_NORMAL);
}

// Rebuilds the list of children whenever the window menu opens: last time's items are freed, the
// system's own entries are taken out of the native menu, and one item for each visible child is
// added.
void TvSkinProvider::AC_WMInitMenuPopup(TMessage& message) {
    const auto popup = reinterpret_cast<HMENU>(message.WParam);
    // The high word is nonzero when the popup is a window's system menu; there the Size command is
    // greyed.
    if (HIWORD(message.LParam)) EnableMenuItem(popup, SC_SIZE, MF_BYCOMMAND | MF_GRAYED);
    else vnCanHookMenu = false;
    TMenuItem* windowMenu = Form->WindowMenu();
    // The list of children added the last time goes first.
    for (TMenuItem* item : windowListItems_) {
        // Removed from the menu only if it still lies there, but freed in either case.
        if (windowMenu && item->Parent() == windowMenu) windowMenu->Remove(item);
        item->Free();
    }
    windowListItems_.clear();
    message.Result = 0;
    // The old list is already gone at this point, so a parent whose last child was closed keeps no
    // stale entries.
    if (Form->FormStyle() != fsMDIForm || Form->MDIChildCount() == 0 || !windowMenu || windowMenu->Handle() != popup) return;
    for (int i = 0; i < windowMenu->Count(); ++i) windowMenu->Items(i)->InitiateAction();
    // The list the system appends is dropped: its entries carry text but no item of the menu.
    for (int i = GetMenuItemCount(popup) - 1; i >= 0; --i) {
        MENUITEMINFO info;
        info.fMask = MIIM_STATE | MIIM_DATA | MIIM_FTYPE;
        if (!GetMenuItemInfo(popup, static_cast<UINT>(i), TRUE, &info) || info.dwItemData != 0) continue;
        char text[256] = {};
        // Counting down keeps the positions still to be visited valid, since RemoveMenu moves up
        // the entries behind the removed one.
        if (GetMenuStringW(popup, static_cast<UINT>(i), text, 255, MF_BYPOSITION) > 0 || (info.fType & MFT_SEPARATOR))
            RemoveMenu(popup, static_cast<UINT>(i), MF_BYPOSITION);
    }
    auto add = [&](TMenuItem* item) {
        windowMenu->Add(item);
        windowListItems_.push_back(item);
    };
    // A menu that already ends in a divider gets no second one. An added divider joins
    // windowListItems_ and so goes away with the list.
    if (windowMenu->Count() == 0 || windowMenu->Items(windowMenu->Count() - 1)->Caption() != "-") {
        auto* divider = new TMenuItem(this);
        divider->SetCaption("-");
        add(divider);
    }
    TCustomForm* active = Form->ActiveMDIChild();
    for (int i = 0; i < Form->MDIChildCount(); ++i) {
        TCustomForm* child = Form->MDIChildren(i);
        // Hidden children get no entry but still count in i, so the Tag stays an index into
        // MDIChildren: with child 1 of three hidden, the entries carry 0x200 and 0x202.
        if (!child->Visible()) continue;
        auto* item = new TMenuItem(this);
        item->SetCaption(child->Caption());
        item->OnClick = [this](TObject* sender) { OnChildMnuClick(sender); };
        item->SetTag(i | kWindowListTag);
        item->SetChecked(child == active);
        add(item);
    }
}

// A minimize or restore button that the child's system menu does not allow takes no press. Without
// such a menu the press is accepted.
void TvSkinProvider::mdiButtonDown(int code) {
    if (TvSystemMenu* childMenu = MaximizedChildProvider ? MaximizedChildProvider->SkinSysMenu() : nullptr) {
        if (code == HTMDIMIN && !childMenu->EnabledMin()) return;
        if (code == HTMDIMAX && !childMenu->EnabledRestore()) return;
    }
    SetPressedHT(code);
}

void TvSkinProvider::mdiButtonUp(int code) {
    TCustomForm* child = Form->ActiveMDIChild();
    if (!CaptionBtnDown) {
        // A release without a press.
        if (code == HTMDIMAX) CaptionBtnDown = false;
        if (code != HTMDICLOSE) SetHotHT(0, code == HTMDIMIN);
        return;
    }
    // Each command runs to its end inside sendSysCommand, so the child may be closed by the next
    // line and is not used again.
    switch (code) {
    case HTMDICLOSE:
        CaptionBtnDown = false;
        sendSysCommand(child, SC_CLOSE);
        SetHotHT(0, false);
        return;
    case HTMDIMAX:
        sendSysCommand(child, SC_RESTORE);
        CaptionBtnDown = false;
        SetHotHT(0, false);
        return;
    case HTMDIMIN: {
        // The parent's painting waits until the child lies minimized.
        TvCommonData* data = MDISkinProvider ? MDISkinProvider->SkinData() : nullptr;
        if (data) data->BeginUpdate();
        CaptionBtnDown = false;
        sendSysCommand(child, SC_MINIMIZE);
        // The command can also bring down the parent, so the update is ended only on a provider
        // that is still alive.
        if (data && alive(MDISkinProvider)) data->EndUpdate(false);
        SetHotHT(0, true);
        return;
    }
    default: return;
    }
}

// True for a child other than the active one while the active one is maximized, and so covers the
// client area.
bool TvSkinProvider::behindMaximizedChild() const {
    if (Form->FormStyle() != fsMDIChild || !MDISkinProvider || MDISkinProvider == this) return false;
    TCustomForm* maximized = maximizedActiveChild(MDISkinProvider);
    return maximized && maximized != Form;
}

void TvSkinProvider::mdiChildGone() {
    TvSkinProvider* parent = MDISkinProvider;
    if (!alive(parent) || !parent->MDISupport() || !parent->SkinData()->Skinned()) return;
    parent->RepaintMenu();
    // With no active child left the bare client area comes into view, so it is redrawn at once.
    if (!parent->Form->ActiveMDIChild() && parent->Form->ClientHandle())
        RedrawWindow(parent->Form->ClientHandle(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
}

// The system commands of an MDI child; true when handled.
bool TvSkinProvider::mdiChildSysCommand(TMessage& message) {
    // The system uses the low four bits of the command for itself: 0xF012 has to be read as
    // 0xF010.
    const WPARAM command = message.WParam & 0xFFF0;
    TvSkinProvider* parent = MDISkinProvider;
    const HWND window = Form->Handle();
    // True when the command finds the child maximized, unless it is SC_MAXIMIZE itself, or
    // restores it from an icon. It is read before the previous procedure runs, because that call
    // changes the window's state.
    bool m = IsZoomed(window) && command != SC_MAXIMIZE;
    if (command == SC_RESTORE && IsIconic(window)) m = true;
    // The parent's painting is held for the time of the command; the hold is always released.
    TvCommonData* held = m && alive(parent) ? parent->SkinData() : nullptr;
    if (held) held->BeginUpdate();
    // Can be called on every way out: held is cleared, so a second call does nothing, and a parent
    // that ended meanwhile is left alone.
    auto release = [&] {
        if (held && alive(parent)) held->EndUpdate(false);
        held = nullptr;
    };
    switch (command) {
    case SC_MINIMIZE:
        callPrevious(message);
        if (m) UpdateMainForm(true);
        if (skinSysMenu_) skinSysMenu_->UpdateItems(true);
        skinData_->BackgroundDirty = true;
        release();
        // For a child that was maximized the call above ran while the parent's painting was held,
        // so the parent is brought up to date once more.
        UpdateMainForm(true);
        return true;
    case SC_MAXIMIZE: {
        // Set before the command is passed on, so that painting done in the course of it already
        // finds this child's buttons.
        MaximizedChildProvider = this;
        const LONG style = GetWindowLongW(window, GWL_STYLE);
        // Without WS_VISIBLE the child is not drawn in the stages between its old and its
        // maximized size. The bit comes back as it was, so a hidden child stays hidden, and only
        // if the window still exists.
        SetWindowLongW(window, GWL_STYLE, style & ~WS_VISIBLE);
        callPrevious(message);
        if (IsWindow(window)) SetWindowLongW(window, GWL_STYLE, GetWindowLongW(window, GWL_STYLE) | (style & WS_VISIBLE));
        RedrawWindow(window, nullptr, nullptr, RDW_INTERNALPAINT | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
        if (parent && parent->MDISupport()) UpdateMainForm(true);
        if (skinSysMenu_) skinSysMenu_->UpdateItems(true);
        release();
        return true;
    }
    case SC_CLOSE:
        if (!parent) {
            release();
            return true;
        }
        if (parent->MDISupport() && m) UpdateMainForm(true);
        // The flag stays set on the parent while the child closes, and is taken back only if the
        // parent outlives the command.
        parent->regionFrozen_ = true;
        callPrevious(message);
        release();
        if (!InState(Form, csDestroying) && !InState(this, csDestroying)) SetHotHT(0, false);
        if (alive(parent)) {
            parent->regionFrozen_ = false;
            if (parent->MDISupport() && m) UpdateMainForm(true);
        }
        return true;
    // Counts as handled without reaching the previous procedure.
    case SC_KEYMENU: release(); return true;
    case SC_RESTORE: {
        if (MDIChildMaxAtCreate) {
            release();
            return true;
        }
        callPrevious(message);
        // The window can be gone after the command; then only the hold on the parent is given
        // back.
        if (!IsWindow(window)) {
            release();
            return true;
        }
        skinData_->BackgroundDirty = true;
        // The skin draws this frame. With WS_SYSMENU the system would put its own caption buttons
        // there, so the style is taken off again after the restore.
        if (drawNonClientArea_) SetWindowLongW(window, GWL_STYLE, GetWindowLongW(window, GWL_STYLE) & ~WS_SYSMENU);
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
        if (alive(parent)) {
            // Restoring one child ends the maximized state for its siblings too: those still
            // maximized become normal, the others are only redrawn.
            for (int i = 0; i < parent->Form->MDIChildCount(); ++i) {
                TCustomForm* other = parent->Form->MDIChildren(i);
                if (other == Form) continue;
                if (other->WindowState() == wsMaximized) other->SetWindowState(wsNormal);
                else if (other->HandleAllocated())
                    RedrawWindow(other->Handle(), nullptr, nullptr, RDW_INTERNALPAINT | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
            }
        }
        // The hold ends before UpdateMainForm, so that the parent's painting there is not held
        // back.
        release();
        if (m) UpdateMainForm(true);
        if (skinSysMenu_) skinSysMenu_->UpdateItems(true);
        return true;
    }
    default:
        callPrevious(message);
        release();
        return true;
    }
}

// The system command of an MDI parent: its menu line shows the child's state afterwards.
void TvSkinProvider::mdiParentSysCommand(TMessage& message) {
    callPrevious(message);
    const WPARAM command = message.WParam & 0xFFF0;
    // Only the commands that change the window's state call for a new menu line.
    if (!alive(this) || (command != SC_MINIMIZE && command != SC_MAXIMIZE && command != SC_RESTORE)) return;
    if (alive(MDISkinProvider)) {
        MDISkinProvider->skinData_->BackgroundDirty = true;
        MDISkinProvider->menuLineCount_ = -1;
    }
    SendMessage(Form->Handle(), WM_NCPAINT, 0, 0);
    if (command == SC_MAXIMIZE && exBorderWnd_) exBorderWnd_->UpdateExBordersPos(true, 255);
}

// The MDI rules of the skinned window procedure; true when the message was handled here.
bool TvSkinProvider::mdiMessage(TMessage& message) {
    const bool child = Form->FormStyle() == fsMDIChild;
    const bool parent = Form->FormStyle() == fsMDIForm;
    if (message.Msg == WM_CHILDACTIVATE) {
        // Any form: the menu is made again, and the MDI parent's line follows the active child.
        callPrevious(message);
        UpdateMenu();
        if (alive(MDISkinProvider) && MDISkinProvider->Form->ActiveMDIChild()) {
            if (maximizedActiveChild(MDISkinProvider)) {
                if (TvMDIForm* support = MDISkinProvider->MDISupport()) support->UpdateMDIIconItem();
            } else {
                CheckSysMenu(true);
            }
        }
        return true;
    }
    if (!child && !parent) return false;
    switch (message.Msg) {
    case WM_CREATE:
        if (child) {
            // A child can be created before any MDI parent is known. The main form is offered for
            // skinning first, and the next statement looks at MDISkinProvider again.
            if (!MDISkinProvider && Application && Application->MainForm() && Application->MainForm()->HandleAllocated())
                AddSupportedForm(Application->MainForm()->Handle());
            MDIChildMaxAtCreate = MDISkinProvider && maximizedActiveChild(MDISkinProvider);
        }
        return false;
    case WM_MDIACTIVATE:
    case WM_MDIDESTROY:
        callPrevious(message);
        if (child && alive(MDISkinProvider)) {
            TvSkinProvider* p = MDISkinProvider;
            if (Form->HandleAllocated() && IsZoomed(Form->Handle())) {
                p->skinData_->BackgroundDirty = true;
                SendMessage(p->Form->Handle(), WM_NCPAINT, 0, 0);
                UpdateMainForm(true);
            } else {
                // TryInitMenu returns at once while this is set; clearing it lets the menu be set
                // up again.
                menuSkinned_ = false;
                p->menuLineDirty_ = true;
                p->skinData_->BackgroundDirty = true;
                p->menuLineCount_ = -1;
                SendMessage(p->Form->Handle(), WM_NCPAINT, 0, 0);
            }
        }
        // Set without asking whether the window is maximized, so the pointer alone does not prove
        // it; MDIButtonsNeeded also asks maximizedActiveChild.
        MaximizedChildProvider = this;
        return true;
    case WM_ENTERMENULOOP:
        // The flag also marks the loop as running: a second WM_ENTERMENULOOP leaves the cover as
        // it is until WM_EXITMENULOOP clears the flag.
        if (parent && !regionFrozen_ && maximizedActiveChild(this)) {
            regionFrozen_ = true;
            if (!MDIIconsForm) MDIIconsForm = new TForm(Application);
            MDIIconsForm->SetTag(-98);
            MDIIconsForm->SetVisible(false);
            MDIIconsForm->SetName("vnMDIIcons");
            // The handler keeps a pointer to this provider, so the cover must be gone before the
            // provider is.
            MDIIconsForm->OnPaint = [this](TObject* sender) { MdiIcoFormPaint(sender); };
            MDIIconsForm->SetBorderStyle(bsNone);
            const int frame = SysBorderWidth(Form->Handle(), nullptr, false);
            // Lies over the last 60 pixels inside the frame, where paintMDIButtons puts its
            // buttons; three of 16 pixels need 51 with their gaps. SWP_NOACTIVATE leaves the
            // activation where it is during the menu loop.
            SetWindowPos(MDIIconsForm->Handle(), nullptr, Form->Left() + Form->Width() - frame - 60,
                         Form->Top() + frame + SysCaptHeight(Form), 60, GetSystemMetrics(SM_CYMENU) + 3,
                         SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOREDRAW);
        }
        return false;
    case WM_EXITMENULOOP:
        if (parent) {
            regionFrozen_ = false;
            if (TForm* cover = MDIIconsForm) {
                MDIIconsForm = nullptr;
                cover->Free();
            }
        }
        return false;
    case WM_SYSCOMMAND:
        // The parent's commands take the common way first (its flights and restore paths).
        return child && mdiChildSysCommand(message);
    default: return false;
    }
}
